// Puts one copy on the clipboard that xclip cannot make: plain text together with HTML or
// with a marker representation, as a browser or a password manager offers it. Prints
// "ready" once it owns the clipboard and stays until another program replaces it.
// With --watch it prints "changed" on every clipboard change after reading the offered
// names and the text (or else the PNG bytes): the bare toolkit's reaction time, which the capture benchmark
// compares the program against.
//
// With --burst it sets COUNT texts "PREFIX n" one after the other, GAP_MS apart, in order
// from one process (as one program copying fast), prints "done" after the last and stays.
//
//   cliphelper TEXT [--html HTML] [--marker NAME]...
//   cliphelper --watch
//   cliphelper --burst COUNT GAP_MS PREFIX

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fputs("usage: cliphelper TEXT [--html HTML] [--marker NAME]...\n", stderr);
    return 2;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (args[0] == u"--watch") {
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
      const QMimeData* mime = clipboard->mimeData();
      qsizetype size = 0;
      if (mime && mime->formats().contains(u"text/plain"_qs)) {
        size = mime->text().size();
      } else if (mime && mime->formats().contains(u"image/png"_qs)) {
        size = mime->data(u"image/png"_qs).size();
      }
      // The first line of the text after the size, for telling copies apart.
      const QString text = mime ? mime->text().section(u'\n', 0, 0).left(64) : QString();
      std::printf("changed %lld %s\n", static_cast<long long>(size), qPrintable(text));
      std::fflush(stdout);
    });
    QTimer::singleShot(0, &app, [] {
      std::puts("ready");
      std::fflush(stdout);
    });
    return app.exec();
  }
  if (args[0] == u"--burst" && args.size() == 4) {
    const int count = args[1].toInt(), gap = args[2].toInt();
    const QString prefix = args[3];
    QElapsedTimer clock;
    auto* timer = new QTimer(&app);
    timer->setTimerType(Qt::PreciseTimer);
    int n = 0;
    QObject::connect(timer, &QTimer::timeout, &app, [&] {
      // On time for each copy however late the timer fires: several may be due at once.
      while (n < count && clock.elapsed() >= qint64(n) * gap) {
        clipboard->setText(QStringLiteral("%1 %2").arg(prefix).arg(n++), QClipboard::Clipboard);
      }
      if (n < count) return;
      timer->stop();
      std::puts("done");
      std::fflush(stdout);
    });
    std::puts("ready");
    std::fflush(stdout);
    clock.start();
    timer->start(1);
    return app.exec();
  }
  auto* mime = new QMimeData;
  mime->setText(args[0]);
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == u"--html") {
      mime->setHtml(args[i + 1]);
    } else if (args[i] == u"--marker") {
      mime->setData(args[i + 1], "secret");
    } else {
      std::fprintf(stderr, "cliphelper: unknown option %s\n", qPrintable(args[i]));
      return 2;
    }
  }
  clipboard->setMimeData(mime, QClipboard::Clipboard);
  QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
    if (!clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  // setMimeData takes the selection at once; "ready" tells the caller it may go on.
  QTimer::singleShot(0, &app, [clipboard] {
    std::puts(clipboard->ownsClipboard() ? "ready" : "failed");
    std::fflush(stdout);
    if (!clipboard->ownsClipboard()) QCoreApplication::exit(1);
  });
  return app.exec();
}
