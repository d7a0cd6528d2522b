#include "core/files.h"
#include "core/pngcodec.h"
#include "core/pngheader.h"
#include "core/thumbnail.h"
#include "testpng.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestThumbnail : public QObject {
  Q_OBJECT
private slots:
  void size_data() {
    QTest::addColumn<qint64>("w");
    QTest::addColumn<qint64>("h");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("720 x 720 unchanged") << 720LL << 720LL << QSize(720, 720);
    QTest::newRow("small unchanged") << 3LL << 2LL << QSize(3, 2);
    QTest::newRow("721 x 721") << 721LL << 721LL << QSize(720, 720);
    QTest::newRow("1234 falls just short") << 1234LL << 1000LL << QSize(719, 583);
    QTest::newRow("1000 x 500") << 1000LL << 500LL << QSize(720, 360);
    QTest::newRow("721 x 10") << 721LL << 10LL << QSize(720, 9);
    QTest::newRow("7200 x 1 keeps one pixel") << 7200LL << 1LL << QSize(720, 1);
    QTest::newRow("1 x 7200") << 1LL << 7200LL << QSize(1, 720);
    QTest::newRow("3840 x 2160") << 3840LL << 2160LL << QSize(720, 405);
  }
  void size() {
    QFETCH(qint64, w);
    QFETCH(qint64, h);
    QFETCH(QSize, preview);
    QCOMPARE(thumbnailSize(w, h), preview);
  }

  // Real files through the whole path: decode, scale, encode, write.
  void writes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("720 x 720 is a byte-identical copy") << 720 << 720 << QSize(720, 720);
    QTest::newRow("721 x 721") << 721 << 721 << QSize(720, 720);
    QTest::newRow("7200 x 1") << 7200 << 1 << QSize(720, 1);
    QTest::newRow("1234 x 1000") << 1234 << 1000 << QSize(719, 583);
  }
  void writes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QSize, preview);
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("t.thumb.png"));
    const QByteArray png = testpng::make(w, h);
    QVERIFY(!png.isEmpty());
    const Error e = writeThumbnail(dest, png);
    QVERIFY2(!e, qPrintable(e.message()));
    Result<QByteArray> out = files::readFile(dest);
    QVERIFY(out.ok());
    if (preview == QSize(w, h)) QCOMPARE(out.value(), png);
    const std::optional<PngSize> header = readPngHeader(out.value());
    QVERIFY(header);
    QCOMPARE(QSize(int(header->width), int(header->height)), preview);
    QVERIFY(decodePng(out.value()).ok());
    QCOMPARE(QFile::permissions(dest) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
  }

  // Straight alpha: colour under fully transparent pixels must not bleed into opaque ones.
  void transparentColourDoesNotBleed() {
    const QByteArray png = testpng::make(
        1440, 8, [](std::uint32_t x, std::uint32_t) { return x < 720 ? 0x0000FFFFu : 0x00FF0000u; });
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("t.png"));
    QVERIFY(!writeThumbnail(dest, png));
    Result<RgbaImage> img = decodePng(files::readFile(dest).value());
    QVERIFY(img.ok());
    QCOMPARE(img.value().width, 720u);
    const std::uint8_t* px = img.value().pixels.get();
    for (std::uint32_t x = 0; x < 720; ++x) {
      const std::uint8_t* p = px + x * 4;
      if (p[3] == 0) continue;
      QVERIFY2(p[1] == 0 && p[2] == 255,
               qPrintable(QStringLiteral("x=%1 g=%2 b=%3").arg(x).arg(p[1]).arg(p[2])));
    }
    QCOMPARE(px[100 * 4 + 3], std::uint8_t(255));
    QCOMPARE(px[600 * 4 + 3], std::uint8_t(0));
  }

  void rejects_data() {
    QTest::addColumn<QByteArray>("png");
    QTest::newRow("not a PNG") << QByteArray("GIF89a....");
    QTest::newRow("empty") << QByteArray();
    QByteArray truncated = testpng::make(900, 900);
    truncated.chop(truncated.size() / 2);
    QTest::newRow("truncated") << truncated;
    QTest::newRow("over the pixel limit") << testpng::headerOnly(16385, 16384);
    QTest::newRow("over the limit, one row") << testpng::headerOnly(0x7FFFFFFF, 1000);
    QTest::newRow("one row too long") << testpng::headerOnly(65536, 1);
  }
  void rejects() {
    QFETCH(QByteArray, png);
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("t.png"));
    const Error e = writeThumbnail(dest, png);
    QVERIFY(e);
    QVERIFY(!QFile::exists(dest));
  }

  void header() {
    const std::optional<PngSize> size = readPngHeader(testpng::headerOnly(123456, 7));
    QVERIFY(size);
    QCOMPARE(size->width, 123456u);
    QCOMPARE(size->height, 7u);
    QVERIFY(!readPngHeader(QByteArray("\x89PNG\r\n\x1a\n", 8)));
  }
};

QTEST_GUILESS_MAIN(TestThumbnail)
#include "test_thumbnail.moc"
