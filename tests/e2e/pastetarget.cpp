// A window to paste into: one line edit that reports, on standard output, one line per
// event it sees, so a test can tell exactly which keys arrived and what was pasted.
//
//   ready WINDOW      once shown and focused; WINDOW is its X window id in decimal
//   press KEY MODS    a key press reaching the field ("press V ctrl", "press Alt alt")
//   release KEY MODS  its release
//   text TEXT         the field's whole text after each change
//   offered FORMATS   on each Ctrl+V, what the clipboard offers, comma-separated
//   image WxH         and, when it holds an image, its size
//   files PATHS       or, when it holds a file list, the paths joined by "|"
//
// MODS is "ctrl", "alt", "shift", "meta" joined by "+", or "-" for none.
//
//   pastetarget [TITLE]

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

void say(const QString& line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

QString modifierText(Qt::KeyboardModifiers m) {
  QStringList names;
  if (m & Qt::ControlModifier) names << QStringLiteral("ctrl");
  if (m & Qt::AltModifier) names << QStringLiteral("alt");
  if (m & Qt::ShiftModifier) names << QStringLiteral("shift");
  if (m & Qt::MetaModifier) names << QStringLiteral("meta");
  return names.isEmpty() ? QStringLiteral("-") : names.join(u'+');
}

// What a paste would get: the formats, and an image's size or the files.
void reportClipboard() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return say(QStringLiteral("offered -"));
  say(QStringLiteral("offered ") + mime->formats().join(u','));
  if (mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    say(QStringLiteral("image %1x%2").arg(image.width()).arg(image.height()));
  } else if (mime->hasUrls()) {
    QStringList paths;
    for (const QUrl& url : mime->urls()) paths << url.toLocalFile();
    say(QStringLiteral("files ") + paths.join(u'|'));
  }
}

class KeyLog : public QObject {
protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat())
        say(QStringLiteral("%1 %2 %3")
                .arg(event->type() == QEvent::KeyPress ? u"press" : u"release",
                     QKeySequence(key->key()).toString(QKeySequence::PortableText),
                     modifierText(key->modifiers())));
      if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_V &&
          key->modifiers() == Qt::ControlModifier)
        reportClipboard();
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  QLineEdit field;
  field.setWindowTitle(args.size() > 1 ? args[1] : QStringLiteral("paste target"));
  field.resize(400, 40);
  KeyLog log;
  field.installEventFilter(&log);
  QObject::connect(&field, &QLineEdit::textChanged,
                   [](const QString& text) { say(QStringLiteral("text ") + text); });
  field.show();
  field.activateWindow();
  // Ready only once the window manager has given the window the focus.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!field.hasFocus()) return;
    poll.stop();
    say(QStringLiteral("ready %1").arg(field.winId()));
  });
  poll.start(10);
  return app.exec();
}
