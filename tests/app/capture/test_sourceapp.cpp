#include "app/capture/shellicon.h"
#include "app/capture/sourceapp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

QByteArray pngOf(QColor colour, int size = 128) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

SourceApp xterm() {
  return sourceAppOf(QStringLiteral("/usr/bin/xterm"), QStringLiteral("XTerm"));
}

const QString kXtermIcon = QStringLiteral("16b8c683c5a15635.png");

void writeExecutable(const QString& path) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  f.close();
  QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void writeText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

}  // namespace

class TestSourceApp : public QObject {
  Q_OBJECT

  // An "icons" folder and a shell-icon function that counts its calls.
  struct Fixture {
    QTemporaryDir dir;
    std::atomic<int> calls{0};
    QByteArray answer = pngOf(Qt::red);
    SourceDecorator decorator{dir.path() + QStringLiteral("/icons"), [this](const QString& path, int size) {
                                ++calls;
                                return path.isEmpty() || size != 128 ? QByteArray() : answer;
                              }};
    Fixture() { QDir(dir.path()).mkdir(QStringLiteral("icons")); }
    QString icon(const QString& name) const { return dir.path() + QStringLiteral("/icons/") + name; }
  };

private slots:
  void nameFromPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << "/usr/bin/xterm"
                                  << "xterm";
    QTest::newRow("two dots: up to the last") << "/opt/tools/my.app.bin"
                                              << "my.app";
    QTest::newRow("dot in a folder only") << "/opt/v1.2/tool"
                                          << "tool";
    QTest::newRow("backslashes") << "C:\\Program Files\\Vendor.Suite\\archive.tar.exe"
                                 << "archive.tar";
    QTest::newRow("mixed separators") << "C:\\a.b/c"
                                      << "c";
  }

  void nameFromPath() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(appNameFromPath(path), name);
    const SourceApp app = sourceAppOf(path, QString());
    QCOMPARE(app.Name, name);
    QCOMPARE(app.Path, path);
  }

  void sourceAppFields() {
    const SourceApp app = sourceAppOf(QStringLiteral("/Opt/ÄPP/Tool.Bin"), QStringLiteral("  Tool Suite \n"));
    QCOMPARE(app.Name, QStringLiteral("Tool Suite"));
    QCOMPARE(app.ID, QStringLiteral("/opt/äpp/tool.bin"));
    QCOMPARE(app.Path, QStringLiteral("/Opt/ÄPP/Tool.Bin"));
    QVERIFY(app.Icon.isEmpty() && app.Color.isEmpty());
  }

  void iconFileNameIsSha1Prefix() { QCOMPARE(iconFileName(QStringLiteral("/usr/bin/xterm")), kXtermIcon); }

  // The first copy asks the shell once and keeps the icon; the second asks nothing. Once
  // the file is gone (a clear deletes every icon), the next copy makes it again, so no
  // item is left naming an icon that is not there.
  void decorateCachesForTheRun() {
    Fixture f;
    const SourceApp first = f.decorator.decorate(xterm());
    QCOMPARE(first.Icon, kXtermIcon);
    QCOMPARE(first.Color, QStringLiteral("#ec1313"));
    QCOMPARE(first.Name, QStringLiteral("XTerm"));
    QCOMPARE(f.calls.load(), 1);
    QFile file(f.icon(kXtermIcon));
#ifndef _WIN32  // POSIX modes; on Windows the folder's ACL decides
    QCOMPARE(file.permissions() & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
#endif
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), f.answer);
    file.close();

    SourceApp again = sourceAppOf(QStringLiteral("/usr/bin/XTERM"), QStringLiteral("XTerm"));  // same ID
    again = f.decorator.decorate(again);
    QCOMPARE(again.Icon, kXtermIcon);
    QCOMPARE(again.Color, QStringLiteral("#ec1313"));
    QCOMPARE(f.calls.load(), 1);

    QVERIFY(QFile::remove(f.icon(kXtermIcon)));
    const SourceApp afterClear = f.decorator.decorate(xterm());
    QCOMPARE(afterClear.Icon, kXtermIcon);
    QCOMPARE(f.calls.load(), 2);
    QVERIFY(QFile::exists(f.icon(kXtermIcon)));
  }

  // A look-up that found nothing is not retried in the same run, not even once an icon
  // file has appeared.
  void failedLookUpStaysEmpty() {
    Fixture f;
    f.answer.clear();
    SourceApp app = f.decorator.decorate(xterm());
    QVERIFY(app.Icon.isEmpty() && app.Color.isEmpty());
    QCOMPARE(f.calls.load(), 1);
    QVERIFY(!QFile::exists(f.icon(kXtermIcon)));

    QFile file(f.icon(kXtermIcon));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngOf(Qt::blue));
    file.close();
    f.answer = pngOf(Qt::green);
    app = f.decorator.decorate(xterm());
    QVERIFY(app.Icon.isEmpty() && app.Color.isEmpty());
    QCOMPARE(f.calls.load(), 1);
  }

  // An icon left by an earlier run is used as it is, and its colour taken from it.
  void iconFromDiskIsReused() {
    Fixture f;
    const QByteArray blue = pngOf(QColor(0, 0, 255));
    QFile file(f.icon(kXtermIcon));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(blue);
    file.close();
    const SourceApp app = f.decorator.decorate(xterm());
    QCOMPARE(app.Icon, kXtermIcon);
    QCOMPARE(app.Color, QStringLiteral("#1313ec"));
    QCOMPARE(f.calls.load(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), blue);
  }

  void undecodableIconKeepsItsName() {
    Fixture f;
    f.answer = QByteArray("not a picture");
    const SourceApp app = f.decorator.decorate(xterm());
    QCOMPARE(app.Icon, kXtermIcon);
    QVERIFY(app.Color.isEmpty());
  }

  // Without an ID the Path is the key (and names the file); without a name, nothing is done.
  void keyAndUnnamedSources() {
    Fixture f;
    SourceApp byPath;
    byPath.Name = QStringLiteral("bare");
    byPath.Path = QStringLiteral("/opt/tools/bare");
    QCOMPARE(f.decorator.decorate(byPath).Icon, QStringLiteral("4b22b33494c46e64.png"));

    SourceApp unnamed = xterm();
    unnamed.Name.clear();
    QCOMPARE(f.decorator.decorate(unnamed), unnamed);
    QCOMPARE(f.decorator.decorate(SourceApp{}), SourceApp{});
    QCOMPARE(f.calls.load(), 1);
  }

  // Capture tasks decorate at the same time; each application still ends with one answer.
  void concurrentCaptures() {
    Fixture f;
    std::vector<std::thread> tasks;
    std::vector<SourceApp> results(16);
    for (int i = 0; i < 16; ++i) {
      tasks.emplace_back([&, i] {
        const QString path = QStringLiteral("/opt/app%1/run").arg(i % 4);
        results[std::size_t(i)] = f.decorator.decorate(sourceAppOf(path, QString()));
      });
    }
    for (auto& t : tasks) t.join();
    for (int i = 0; i < 16; ++i) {
      QCOMPARE(results[std::size_t(i)].Icon, iconFileName(QStringLiteral("/opt/app%1/run").arg(i % 4)));
      QCOMPARE(results[std::size_t(i)].Color, QStringLiteral("#ec1313"));
    }
    QVERIFY(f.calls.load() >= 4);
  }

  // A write that fails leaves no icon now and no partial file for the next run.
  void failedWriteIsAFailure() {
    QTemporaryDir dir;
    int calls = 0;
    SourceDecorator decorator(dir.path() + QStringLiteral("/missing"), [&](const QString&, int) {
      ++calls;
      return pngOf(Qt::red);
    });
    const SourceApp app = decorator.decorate(xterm());
    QVERIFY(app.Icon.isEmpty() && app.Color.isEmpty());
    QCOMPARE(calls, 1);
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/missing/") + kXtermIcon));
  }

  // A disk that fills while the icon is written: nothing is left under the icon's name
  // for a later run to take for the real icon, and the item gets none.
  void fullDiskLeavesNoIcon() {
#ifdef _WIN32
    QSKIP("file size limits are POSIX");
#else
    QTemporaryDir dir;
    QImage noise(128, 128, QImage::Format_ARGB32);
    std::uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x)
        noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) | 0xff000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noise.save(&buffer, "PNG"));
    QVERIFY(png.size() > 8192);
    SourceDecorator decorator(dir.path(), [&](const QString&, int) { return png; });
    // Files of this process cannot grow past 4 KiB: writes beyond fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const rlimit cap{4096, saved.rlim_max};
    QVERIFY(setrlimit(RLIMIT_FSIZE, &cap) == 0);
    const SourceApp app = decorator.decorate(xterm());
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(app.Icon.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
#endif
  }

  // The desktop entry's icon, drawn at 128 pixels, also when asked from another thread.
  void shellIconFromDesktopEntry() {
#ifdef Q_OS_WIN
    QSKIP("desktop entries are the Linux desktop's; Windows takes the icon from the executable");
#endif
    QTemporaryDir dir;
    const QString exe = dir.path() + QStringLiteral("/bin/paint-tool");
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    writeExecutable(exe);
    QImage small(48, 24, QImage::Format_ARGB32);
    small.fill(QColor(0, 160, 0));
    const QString iconFile = dir.path() + QStringLiteral("/paint.png");
    QVERIFY(small.save(iconFile));
    writeText(dir.path() + QStringLiteral("/data/applications/paint.desktop"),
              "[Desktop Entry]\nType=Application\nName=Paint\nExec=\"" + exe.toUtf8() +
                  "\" %F\nIcon=" + iconFile.toUtf8() + "\n");
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_DATA_DIRS", (dir.path() + QStringLiteral("/none")).toUtf8());

    const QByteArray png = shellIconPng(exe, 128);
    QImage img = QImage::fromData(png, "PNG");
    QCOMPARE(img.size(), QSize(128, 128));
    QCOMPARE(img.pixelColor(64, 64), QColor(0, 160, 0));
    QCOMPARE(img.pixelColor(64, 2).alpha(), 0);  // a wide icon is centred, not stretched

    std::atomic<bool> done{false};
    QByteArray fromTask;
    std::thread task([&] {
      fromTask = shellIconPng(exe, 128);
      done = true;
    });
    QTRY_VERIFY(done.load());
    task.join();
    QCOMPARE(fromTask, png);

    QVERIFY(shellIconPng(dir.path() + QStringLiteral("/bin/unknown"), 128).isEmpty());
  }

  // A theme name goes through the icon theme: xterm's own entry names "mini.xterm".
  void shellIconFromTheme() {
#ifdef Q_OS_WIN
    QSKIP("icon themes and desktop entries are the Linux desktop's");
#endif
    if (!QFile::exists(QStringLiteral("/usr/share/applications/debian-xterm.desktop")))
      QSKIP("xterm's desktop entry is not installed");
    qputenv("XDG_DATA_HOME", QByteArray("/nonexistent"));
    qputenv("XDG_DATA_DIRS", QByteArray("/usr/share"));
    // What the X11 platform sets up and the offscreen one leaves out.
    QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QImage img = QImage::fromData(shellIconPng(QStringLiteral("/usr/bin/xterm"), 128), "PNG");
    QCOMPARE(img.size(), QSize(128, 128));
  }
};

QTEST_MAIN(TestSourceApp)
#include "test_sourceapp.moc"
