// The preview under the limits of a hostile or unlucky machine: a full disk and an image
// that decodes to far more memory than the process may use.

#include "core/files.h"
#include "core/pngcodec.h"
#include "core/pngheader.h"
#include "core/thumbnail.h"
#include "testpng.h"

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZED 1
#endif
#endif

namespace {

long maxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A child process: the preview of one file with the address space held to what it uses
// now plus limitMiB (sanitizers reserve vast address space, so there only the peak
// resident size tells); prints how far the resident size grew.
int previewUnderLimit(const char* in, const char* out, long limitMiB) {
  Result<QByteArray> png = files::readFile(QString::fromLocal8Bit(in));
  if (!png.ok()) return 2;
#ifndef SANITIZED
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 2;
  const QByteArray text = status.readAll();
  const qsizetype at = text.indexOf("VmSize:");
  const long vmKiB = text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().split(' ').first().toLong();
  const rlim_t limit = rlim_t(vmKiB + limitMiB * 1024) * 1024;
  const rlimit cap{limit, limit};
  if (setrlimit(RLIMIT_AS, &cap) != 0) return 2;
#else
  (void)limitMiB;
#endif
  const long before = maxRssKiB();
  const Error e = writeThumbnail(QString::fromLocal8Bit(out), png.value());
  std::printf("%ld\n", maxRssKiB() - before);
  if (e) std::fprintf(stderr, "%s\n", qPrintable(e.message()));
  return e ? 1 : 0;
}

// A palette image whose pixels are one bit each: tiny on disk, huge decoded.
QByteArray paletteBomb(std::uint32_t w, std::uint32_t h) {
  QByteArray rows;
  const QByteArray row = QByteArray(1, '\0') + QByteArray(int(w / 8), '\x55');
  rows.reserve(row.size() * qsizetype(h));
  for (std::uint32_t y = 0; y < h; ++y) rows += row;
  const QByteArray zlib = qCompress(rows, 9).mid(4);  // without Qt's length prefix
  auto chunk = [](const char* type, const QByteArray& body) {
    QByteArray typed = QByteArray(type) + body;
    const std::uint32_t len = qToBigEndian(std::uint32_t(body.size())),
                        crc = qToBigEndian(testpng::crc32(typed));
    return QByteArray(reinterpret_cast<const char*>(&len), 4) + typed +
           QByteArray(reinterpret_cast<const char*>(&crc), 4);
  };
  QByteArray ihdr(13, '\0');
  qToBigEndian(w, ihdr.data());
  qToBigEndian(h, ihdr.data() + 4);
  ihdr[8] = 1;  // bit depth
  ihdr[9] = 3;  // palette
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
         chunk("PLTE", QByteArray("\xff\0\0\0\0\xff", 6)) + chunk("IDAT", zlib) + chunk("IEND", {});
}

}  // namespace

class TestThumbnailLimits : public QObject {
  Q_OBJECT
private slots:
  // A disk that fills up while the preview is written leaves no preview, not a cut one.
  void fullDiskLeavesNoPreview_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("scaled") << 1234;
    QTest::newRow("copied as it is") << 700;
  }
  void fullDiskLeavesNoPreview() {
    QFETCH(int, side);
    const QByteArray png = testpng::make(std::uint32_t(side), std::uint32_t(side));
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("t.thumb.png"));
    // Files of this process cannot grow past 4 KiB: writes beyond fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const rlimit cap{4096, saved.rlim_max};
    QVERIFY(setrlimit(RLIMIT_FSIZE, &cap) == 0);
    const Error e = writeThumbnail(dest, png);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(e);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
  }

  // A small file that decodes to a vast image: the preview is made row by row, within a
  // memory limit far below the decoded size, and comes out whole.
  void paletteBombStaysSmall() {
#ifdef NDEBUG
    const std::uint32_t w = 16384, h = 16384;
#else
    const std::uint32_t w = 16384, h = 4096;  // unoptimised builds take long over the pixels
#endif
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("bomb.png")),
                  out = dir.filePath(QStringLiteral("bomb.thumb.png"));
    const QByteArray png = paletteBomb(w, h);
    qInfo("%lld bytes decoding to %u x %u pixels (%llu MiB as RGB)", qlonglong(png.size()), w, h,
          (unsigned long long)((std::uint64_t(w) * h * 3) >> 20));
    QVERIFY(!files::writeFile(in, png));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--preview-under-limit"), in, out, QStringLiteral("128")});
    QVERIFY(child.waitForFinished(240000));
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, err.constData());
    const long grewKiB = child.readAllStandardOutput().trimmed().toLong();
    qInfo("resident size grew by %ld KiB", grewKiB);
    QVERIFY2(grewKiB < 64 * 1024, qPrintable(QString::number(grewKiB)));
    const std::optional<PngSize> header = readPngHeader(files::readFile(out).value());
    QVERIFY(header);
    QCOMPARE(QSize(int(header->width), int(header->height)), thumbnailSize(w, h));
    Result<RgbaImage> preview = decodePng(files::readFile(out).value());
    QVERIFY(preview.ok());
    // Alternate red and blue pixels average out to purple.
    const std::uint8_t* p = preview.value().pixels.get() + (size_t(100) * preview.value().width + 100) * 4;
    QVERIFY2(std::abs(p[0] - 128) <= 2 && p[1] == 0 && std::abs(p[2] - 128) <= 2 && p[3] == 255,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3])));
  }
};

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--preview-under-limit") == 0)
    return previewUnderLimit(argv[2], argv[3], std::atol(argv[4]));
  QCoreApplication app(argc, argv);
  TestThumbnailLimits test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_thumbnail_unix.moc"
