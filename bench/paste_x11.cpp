// Paste latency on a private Xvfb with openbox: from the application's paste() to the text
// shown in a line edit of another process, median of 30. That includes the fixed wait
// before the keystroke; the rest is ours plus the target's own clipboard request. The
// anchor, measured in the same run: a bare clipboard write followed at once by the same
// synthetic Ctrl+V, which is what the target alone needs.
//
//   paste TARGET    TARGET: the pastetarget helper of the end-to-end tests

#include "app/application.h"
#include "app/writeback/clipboardwrite.h"
#include "app/capture/readclipboard.h"
#include "support/windowmanager.h"
#include "support/xvfbserver.h"
#include "system/system.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 30;
constexpr double kPasteDelayMs = 120;

bool spinUntil(const std::function<bool()>& fact, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!fact()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The target's stdout, each line stamped on arrival.
struct Target {
  QProcess proc;
  QElapsedTimer* clock = nullptr;
  QString lastText;
  qint64 lastAt = 0;
  sys::WindowHandle window = 0;

  bool start(const QString& program) {
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
      while (proc.canReadLine()) {
        const QString line = QString::fromUtf8(proc.readLine()).chopped(1);
        if (line.startsWith(u"ready ")) window = line.mid(6).toULongLong();
        if (line.startsWith(u"text ")) {
          lastText = line.mid(5);
          lastAt = clock->nsecsElapsed();
        }
      }
    });
    proc.start(program, {QStringLiteral("paste bench")});
    return spinUntil([this] { return window != 0; });
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: paste TARGET\n", stderr);
    return 2;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QTemporaryDir dir;
  qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
  XvfbServer server;
  if (const QString why = server.start(); !why.isEmpty()) {
    std::fprintf(stderr, "paste: %s\n", qPrintable(why));
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication qapp(argc, argv);

  WindowManager openbox;
  if (const QString why = openbox.start(); !why.isEmpty()) {
    std::fprintf(stderr, "paste: %s\n", qPrintable(why));
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  Target target;
  target.clock = &clock;
  if (!target.start(QString::fromLocal8Bit(argv[1]))) {
    std::fputs("paste: the target did not start\n", stderr);
    return 1;
  }
  // Only a running window manager reports an active window.
  if (!spinUntil([&] { return sys::foregroundWindow() == target.window; })) {
    std::fputs("paste: the target never had the focus\n", stderr);
    return 1;
  }
  sys::rememberForeground();

  Result<StorePtr> store = Store::OpenStore(dir.filePath(QStringLiteral("history")));
  if (!store.ok()) return 1;
  Application app(store.value(), SettingsStore::OpenSettings(dir.filePath(QStringLiteral("settings.json"))));

  std::vector<double> ours, bare;
  for (int i = 0; i < kRuns; ++i) {
    // Ours: the whole road from paste() to the text in the target.
    Item item;
    item.ID = newID();
    item.Kind = kind::Text;
    item.Text = QStringLiteral("paste %1 ").arg(i);
    item.Created = Timestamp::now();
    item.Hash = contentHash(item, {});
    app.store()->Add(item);
    const ItemPtr stored = app.store()->Get(item.ID);
    QString expected = target.lastText + item.Text;
    qint64 t0 = clock.nsecsElapsed();
    app.paste(stored, false);
    if (!spinUntil([&] { return target.lastText == expected; })) {
      std::fputs("paste: the text never arrived\n", stderr);
      return 1;
    }
    ours.push_back((target.lastAt - t0) / 1e6);

    // The anchor: write and type at once, no wait and no history.
    const QString text = QStringLiteral("bare %1 ").arg(i);
    expected = target.lastText + text;
    t0 = clock.nsecsElapsed();
    writeClipboard({text, {}, {}, {}});
    sys::sendPaste();
    if (!spinUntil([&] { return target.lastText == expected; })) {
      std::fputs("paste: the bare paste never arrived\n", stderr);
      return 1;
    }
    bare.push_back((target.lastAt - t0) / 1e6);
  }

  const double total = median(ours), anchor = median(bare);
  std::printf("paste() to text in the target, median of %d: %.1f ms\n", kRuns, total);
  std::printf("  of which the fixed wait: %.0f ms; the rest: %.1f ms\n", kPasteDelayMs,
              total - kPasteDelayMs);
  std::printf("bare clipboard write + Ctrl+V to text (the target's own share): %.1f ms\n", anchor);
  std::printf("ours beyond the wait and the target's share: %.1f ms\n", total - kPasteDelayMs - anchor);
  target.proc.kill();
  target.proc.waitForFinished();
  return 0;
}
