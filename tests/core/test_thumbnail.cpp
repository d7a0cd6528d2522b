#include "core/files.h"
#include "core/pngcodec.h"
#include "core/pngheader.h"
#include "core/thumbnail.h"
#include "testpng.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstdlib>
#include <vector>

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
#ifndef _WIN32  // POSIX modes; on Windows the folder's ACL decides
    QCOMPARE(QFile::permissions(dest) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
#endif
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

  // Opaque images are scaled without their alpha channel: the same preview as from the
  // RGBA form, within rounding, fully opaque; a transparent colour still makes an alpha.
  void opaqueRgb_data() {
    QTest::addColumn<bool>("transparentBlue");
    QTest::newRow("RGB, scaled as RGBA would be") << false;
    QTest::newRow("RGB with a transparent colour") << true;
  }
  void opaqueRgb() {
    QFETCH(bool, transparentBlue);
    const std::uint32_t w = 1500, h = 40;
    auto colour = [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
      if (x < 700) return 0x0000FFFFu;  // pure blue: the transparent colour when there is one
      return (x * 7 & 0xFF) << 24 | (y * 29 & 0xFF) << 16 | ((x ^ y) & 0x7F) << 8 | 0xFF;
    };
    std::vector<std::uint8_t> rgb(size_t(w) * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t p = colour(x, y);
        std::uint8_t* o = &rgb[(size_t(y) * w + x) * 3];
        o[0] = std::uint8_t(p >> 24), o[1] = std::uint8_t(p >> 16), o[2] = std::uint8_t(p >> 8);
      }
    QByteArray png = encodePng(rgb.data(), w, h, 3).value();
    if (transparentBlue) {
      const QByteArray body("tRNS\0\0\0\0\0\xFF", 10);
      const std::uint32_t crc = qToBigEndian(testpng::crc32(body));
      png.insert(33, QByteArray("\0\0\0\x06", 4) + body + QByteArray(reinterpret_cast<const char*>(&crc), 4));
    }
    QTemporaryDir dir;
    const QString rgbDest = dir.filePath(QStringLiteral("rgb.png")),
                  rgbaDest = dir.filePath(QStringLiteral("rgba.png"));
    QVERIFY(!writeThumbnail(rgbDest, png));
    QVERIFY(!writeThumbnail(rgbaDest, testpng::make(w, h, colour)));
    Result<RgbaImage> got = decodePng(files::readFile(rgbDest).value());
    Result<RgbaImage> want = decodePng(files::readFile(rgbaDest).value());
    QVERIFY(got.ok() && want.ok());
    QCOMPARE(got.value().width, 720u);
    QCOMPARE(got.value().channels, 4);
    const std::uint8_t* g = got.value().pixels.get();
    const std::uint8_t* r = want.value().pixels.get();
    for (size_t i = 0; i < size_t(720) * got.value().height; ++i) {
      const size_t x = i % 720;
      if (transparentBlue && x < 330) {
        QCOMPARE(g[i * 4 + 3], std::uint8_t(0));
        continue;
      }
      if (transparentBlue) continue;  // near the edge the two images differ by design
      QCOMPARE(g[i * 4 + 3], std::uint8_t(255));
      for (int c = 0; c < 3; ++c)
        QVERIFY2(std::abs(int(g[i * 4 + c]) - int(r[i * 4 + c])) <= 1,
                 qPrintable(QStringLiteral("pixel %1 channel %2").arg(i).arg(c)));
    }
    if (transparentBlue) QCOMPARE(g[(719) * 4 + 3], std::uint8_t(255));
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

  // Pixel limits are checked before any pixel memory: an interlaced image is decoded
  // whole, so it is held to the whole-image limit even where rows could be streamed.
  void sizeLimits_data() {
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("refused");
    QTest::newRow("interlaced, at the streamed limit (1 GiB whole)")
        << testpng::headerOnly(16384, 16384, true) << true;
    QTest::newRow("interlaced, one row over the whole limit")
        << testpng::headerOnly(8192, 8193, true) << true;
    QTest::newRow("interlaced, at the whole limit") << testpng::headerOnly(8192, 8192, true) << false;
    QTest::newRow("streamed, at the streamed limit") << testpng::headerOnly(16384, 16384) << false;
    QTest::newRow("streamed, over it") << testpng::headerOnly(16384, 16385) << true;
  }
  void sizeLimits() {
    QFETCH(QByteArray, png);
    QFETCH(bool, refused);
    bool started = false;
    const Error e = decodePngRows(
        png, false,
        [&](const PngRowFormat&) {
          started = true;
          return Error(QStringLiteral("stopped by the test"));  // no pixels wanted
        },
        [](const std::uint8_t*) {});
    QVERIFY(e);
    QCOMPARE(started, !refused);
    QCOMPARE(e.message().contains(u"too large"), refused);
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
