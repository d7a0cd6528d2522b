// A window to paste into: one line edit that reports, on standard output, one line per
// event it sees, so a test can tell exactly which keys arrived and what was pasted.
//
//   ready WINDOW      once shown and focused; WINDOW is its X window id in decimal
//   press KEY MODS    a key press reaching the field ("press V ctrl", "press Alt alt")
//   release KEY MODS  its release
//   text TEXT         the field's whole text after each change
//
// MODS is "ctrl", "alt", "shift", "meta" joined by "+", or "-" for none.
//
//   pastetarget [TITLE]

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>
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
