// Writing back and pasting on a real X desktop: a private Xvfb with openbox, the real
// CLIPBOARD read by xclip, and windows of other processes to paste into (a Qt and a GTK
// line edit that report what they receive, xterm and a VTE terminal). Skips where one of
// the programs is missing.

#include "app/application.h"
#include "app/capture/capture.h"
#include "app/writeback/paste.h"
#include "app/capture/readclipboard.h"
#include "app/tasks.h"
#include "app/writeback/writeitem.h"
#include "support/logcapture.h"
#include "support/pngwriter.h"
#include "support/testapp.h"
#include "support/windowmanager.h"
#include "support/xvfbserver.h"
#include "system/pastechord.h"
#include "system/system.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace {

// Runs the event loop (so this process can answer clipboard requests) until fact holds.
bool waitFor(const std::function<bool()>& fact, int timeoutMs = 10000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!fact()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

QByteArray run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!waitFor([&] { return p.state() == QProcess::NotRunning; })) {
    p.kill();
    p.waitForFinished();
  }
  return p.readAllStandardOutput();
}

QByteArray clipboardAs(const QString& target, const QString& selection = QStringLiteral("clipboard")) {
  return run(QStringLiteral("xclip"),
             {QStringLiteral("-o"), QStringLiteral("-selection"), selection, QStringLiteral("-t"), target});
}

void activate(sys::WindowHandle window) {
  run(QStringLiteral("xdotool"),
      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

// A window of another process that reports the keys and text it receives.
class Target {
public:
  // The Qt line edit, or with gtk the GTK one.
  explicit Target(const QString& title, bool gtk = false) {
    QObject::connect(&m_proc, &QProcess::readyReadStandardOutput, [this] {
      while (m_proc.canReadLine()) m_lines << QString::fromUtf8(m_proc.readLine()).chopped(1);
    });
    if (gtk)
      m_proc.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELLUMBOX_GTK_TARGET), title});
    else
      m_proc.start(QStringLiteral(VELLUMBOX_PASTE_TARGET), {title});
  }
  ~Target() { stop(); }

  bool ready() {
    return waitFor([this] { return !m_lines.isEmpty() && m_lines[0].startsWith(u"ready "); });
  }
  sys::WindowHandle window() const { return m_lines.value(0).mid(6).toULongLong(); }
  void stop() {
    m_proc.kill();
    m_proc.waitForFinished();
  }

  qsizetype mark() const { return m_lines.size(); }
  // The key events since mark.
  QStringList keys(qsizetype from = 0) const {
    QStringList keys;
    for (qsizetype i = from; i < m_lines.size(); ++i)
      if (m_lines[i].startsWith(u"press ") || m_lines[i].startsWith(u"release ")) keys << m_lines[i];
    return keys;
  }
  QString text() const {
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i)
      if (m_lines[i].startsWith(u"text ")) return m_lines[i].mid(5);
    return {};
  }

private:
  QProcess m_proc;
  QStringList m_lines;
};

// Exactly Ctrl+V, as the line edit reports it.
const QStringList kCtrlV = {QStringLiteral("press Control ctrl"), QStringLiteral("press V ctrl"),
                            QStringLiteral("release V ctrl"), QStringLiteral("release Control -")};

}  // namespace

class TestPasteX11 : public QObject {
  Q_OBJECT

public:
  explicit TestPasteX11(QString why) : m_why(std::move(why)) {}

private:
  QString m_why;  // why there is no display, empty when there is one
  WindowManager m_openbox;
  QTemporaryDir m_dir;
  std::unique_ptr<Application> m_app;

  ItemPtr addText(const QString& text, const QString& html = {}) {
    Item item;
    item.ID = newID();
    item.Kind = kind::Text;
    item.Text = text;
    item.HTML = html;
    item.Created = Timestamp::now();
    item.Hash = contentHash(item, {});
    m_app->store()->Add(item);
    return m_app->store()->Search({}).value(0);  // a repeated text keeps its first ID
  }

  // The target is in front and remembered, as showing the panel would leave it.
  void chooseTarget(sys::WindowHandle window) {
    activate(window);
    QCOMPARE(sys::foregroundWindow(), window);
    sys::rememberForeground();
  }

  void setPasteDirect(bool on) {
    m_app->settings()->Update([on](Settings& s) { s.PasteDirect = on; });
  }

private slots:
  void initTestCase() {
    if (!m_why.isEmpty()) QSKIP(qPrintable(m_why));
    for (const char* tool : {"openbox", "xclip", "xdotool", "xterm"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    const QString why = m_openbox.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));

    m_app = openTestApp(m_dir.path());
    QVERIFY(m_app);
    startCapture(*m_app);
  }
  void cleanup() {
    tasks::waitForAll();
    if (m_app) setPasteDirect(true);
  }
  void cleanupTestCase() {
    if (m_app) stopCapture(*m_app);
    m_app.reset();
  }

  // What other programs read from the CLIPBOARD after each kind of write.
  void writesClipboard_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QList<QByteArray>>("data");
    QTest::addColumn<QStringList>("absent");
    const QByteArray words = QString::fromUtf8("zwölf Wörter").toUtf8();
    QTest::newRow("text with html") << kind::Text << false
                                    << QStringList{QStringLiteral("UTF8_STRING"), QStringLiteral("text/html")}
                                    << QList<QByteArray>{words, "<b>zw\xc3\xb6lf</b>"} << QStringList();
    QTest::newRow("text with html, plain")
        << kind::Text << true << QStringList{QStringLiteral("UTF8_STRING")} << QList<QByteArray>{words}
        << QStringList{QStringLiteral("text/html")};
    QTest::newRow("image") << kind::Image << false << QStringList{QStringLiteral("image/png")}
                           << QList<QByteArray>{testpng::solid(6, 4, {0, 128, 255, 200})} << QStringList();
    QTest::newRow("files") << kind::Files << false
                           << QStringList{QStringLiteral("text/uri-list"),
                                          QStringLiteral("x-special/gnome-copied-files")}
                           << QList<QByteArray>{"file:///tmp/a%20b\r\nfile:///tmp/c\r\n",
                                                "copy\nfile:///tmp/a%20b\nfile:///tmp/c"}
                           << QStringList();
  }
  void writesClipboard() {
    QFETCH(QString, kind);
    QFETCH(bool, plain);
    QFETCH(QStringList, targets);
    QFETCH(QList<QByteArray>, data);
    QFETCH(QStringList, absent);
    Item item;
    item.ID = newID();
    item.Kind = kind;
    item.Created = Timestamp::now();
    QByteArray png;
    if (kind == kind::Image) {
      png = data[0];
    } else if (kind == kind::Files) {
      item.Files = {QStringLiteral("/tmp/a b"), QStringLiteral("/tmp/c")};
      item.Text = item.Files.join(u'\n');
    } else {
      item.Text = QString::fromUtf8(data[0]);
      item.HTML = QString::fromUtf8("<b>zwölf</b>");
    }
    item.Hash = contentHash(item, png);
    QVERIFY(!m_app->store()->Add(item, kind == kind::Image ? png : QByteArray()));
    const ItemPtr stored = m_app->store()->Search({}).value(0);
    const qsizetype count = m_app->store()->Len();

    QVERIFY(!writeItem(*m_app->store(), *stored, plain));
    for (qsizetype i = 0; i < targets.size(); ++i) QCOMPARE(clipboardAs(targets[i]), data[i]);
    const QStringList offered = QString::fromLatin1(clipboardAs(QStringLiteral("TARGETS"))).split(u'\n');
    for (const QString& target : absent) QVERIFY2(!offered.contains(target), qPrintable(offered.join(u' ')));
    if (targets.size() == 2 && kind == kind::Text)
      QVERIFY(offered.indexOf(targets[0]) < offered.indexOf(targets[1]));
    tasks::waitForAll();
    QCOMPARE(m_app->store()->Len(), count);  // our own change, not a copy
  }

  // The window saved before the panel comes back to the front.
  void restoresForeground() {
    Target target(QStringLiteral("target")), other(QStringLiteral("other"));
    QVERIFY(target.ready());
    QVERIFY(other.ready());
    chooseTarget(target.window());
    activate(other.window());
    QCOMPARE(sys::foregroundWindow(), other.window());
    sys::restoreForeground();
    QVERIFY(waitFor([&] { return sys::foregroundWindow() == target.window(); }));
  }

  // paste puts the text into the window that was in front, typed as exactly Ctrl+V, and
  // the change it causes adds nothing to the history.
  void pastesIntoLineEdit() {
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    const ItemPtr item = addText(QStringLiteral("pasted into the line edit"), QStringLiteral("<i>html</i>"));
    const qsizetype count = m_app->store()->Len();

    m_app->paste(item, false);
    QVERIFY(waitFor([&] { return target.text() == item->Text; }));
    // The text can be reported before the releases that follow it.
    QVERIFY(waitFor([&] { return target.keys().size() >= kCtrlV.size(); }));
    QCOMPARE(target.keys(), kCtrlV);
    QCOMPARE(sys::foregroundWindow(), target.window());
    QCOMPARE(m_app->store()->Len(), count);
  }

  // A terminal takes Ctrl+V as a literal character: it gets Shift+Insert, with the item in
  // PRIMARY as well (xterm and VTE paste that), and the PRIMARY write adds no history item.
  void pastesIntoTerminal_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");  // %1 the title, %2 the command
    QTest::newRow("xterm") << "xterm" << QStringList{QStringLiteral("-T"), QStringLiteral("%1"),
                                                     QStringLiteral("-e"), QStringLiteral("sh"),
                                                     QStringLiteral("-c"), QStringLiteral("%2")};
    QTest::newRow("vte") << "lxterminal"
                         << QStringList{QStringLiteral("--no-remote"), QStringLiteral("-t"), QStringLiteral("%1"),
                                        QStringLiteral("--command=sh -c '%2'")};
  }
  void pastesIntoTerminal() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    if (QStandardPaths::findExecutable(program).isEmpty()) QSKIP(qPrintable(program + QStringLiteral(" is not installed")));
    const QString out = m_dir.filePath(program + QStringLiteral(".out"));
    const QString title = QStringLiteral("terminal %1").arg(program);
    const QString command = QStringLiteral("stty -icanon -echo; exec cat > %1").arg(out);
    for (QString& arg : args) arg.replace(QStringLiteral("%1"), title).replace(QStringLiteral("%2"), command);
    QProcess terminal;
    terminal.start(program, args);
    QByteArray found;
    QVERIFY(waitFor([&] {
      found = run(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
      return !found.trimmed().isEmpty() && QFile::exists(out);
    }));
    const sys::WindowHandle window = found.trimmed().split('\n').value(0).toULongLong();
    chooseTarget(window);
    QCOMPARE(sys::pasteChord(), sys::PasteChord::ShiftInsert);
    const ItemPtr item = addText(QStringLiteral("pasted into ") + program);
    const qsizetype count = m_app->store()->Len();

    m_app->paste(item, false);
    QFile received(out);
    QVERIFY(waitFor([&] { return received.size() == item->Text.size(); }));
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), item->Text.toUtf8());
    QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")), item->Text.toUtf8());
    QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), item->Text.toUtf8());
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_app->store()->Len(), count);
    terminal.kill();
    terminal.waitForFinished();
  }

  // GTK's entry pastes on Ctrl+V like any other window, and PRIMARY is left alone.
  void pastesIntoGtkEntry() {
    if (!QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/gi/__init__.py")))
      QSKIP("python3-gi is not installed");
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("/dev/null")});
    Target target(QStringLiteral("gtk target"), true);
    QVERIFY2(target.ready(), "the GTK target did not start (gir1.2-gtk-3.0 missing?)");
    chooseTarget(target.window());
    QCOMPARE(sys::pasteChord(), sys::PasteChord::CtrlV);
    const ItemPtr item = addText(QStringLiteral("pasted into the GTK entry"));

    m_app->paste(item, false);
    QVERIFY(waitFor([&] { return target.text() == item->Text; }));
    QVERIFY(target.keys().contains(QStringLiteral("press v ctrl")));
    QVERIFY(clipboardAs(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")) != item->Text.toUtf8());
  }

  // The keystroke of each chord, as the line edit receives it.
  void typesEachChord_data() {
    QTest::addColumn<int>("chord");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Ctrl+V") << int(sys::PasteChord::CtrlV) << kCtrlV;
    QTest::newRow("Shift+Insert") << int(sys::PasteChord::ShiftInsert)
                                  << QStringList{QStringLiteral("press Shift shift"), QStringLiteral("press Ins shift"),
                                                 QStringLiteral("release Ins shift"), QStringLiteral("release Shift -")};
    QTest::newRow("Ctrl+Shift+V") << int(sys::PasteChord::CtrlShiftV)
                                  << QStringList{QStringLiteral("press Control ctrl"),
                                                 QStringLiteral("press Shift ctrl+shift"),
                                                 QStringLiteral("press V ctrl+shift"),
                                                 QStringLiteral("release V ctrl+shift"),
                                                 QStringLiteral("release Shift ctrl"),
                                                 QStringLiteral("release Control -")};
  }
  void typesEachChord() {
    QFETCH(int, chord);
    QFETCH(QStringList, keys);
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    QCOMPARE(sys::sendPaste(sys::PasteChord(chord)), std::string());
    QVERIFY(waitFor([&] { return target.keys().size() >= keys.size(); }));
    QCOMPARE(target.keys(), keys);
  }

  // Terminals by either name of WM_CLASS, in any letter case; every other window keeps Ctrl+V.
  void chordByWindowClass_data() {
    QTest::addColumn<QByteArray>("wmClass");
    QTest::addColumn<int>("chord");
    const int shiftInsert = int(sys::PasteChord::ShiftInsert), ctrlV = int(sys::PasteChord::CtrlV);
    QTest::newRow("xterm") << QByteArray("xterm\0XTerm\0", 12) << shiftInsert;
    QTest::newRow("class only") << QByteArray("main\0Alacritty\0", 15) << shiftInsert;
    QTest::newRow("VTE") << QByteArray("gnome-terminal-server\0Gnome-terminal\0", 37) << shiftInsert;
    QTest::newRow("st") << QByteArray("st-256color\0st-256color\0", 24) << shiftInsert;
    QTest::newRow("no final NUL") << QByteArray("konsole") << shiftInsert;
    QTest::newRow("browser") << QByteArray("Navigator\0firefox-esr\0", 22) << ctrlV;
    QTest::newRow("a name that only contains one") << QByteArray("xterm-like\0notst\0", 17) << ctrlV;
    QTest::newRow("none") << QByteArray() << ctrlV;
  }
  void chordByWindowClass() {
    QFETCH(QByteArray, wmClass);
    QFETCH(int, chord);
    QCOMPARE(int(sys::pasteChordForWmClass(std::string_view(wmClass.constData(), std::size_t(wmClass.size())))),
             chord);
  }

  // A modifier the user still holds is released first: otherwise Alt+Ctrl+V (our own
  // shortcut) or Ctrl+Shift+V is what arrives.
  void heldModifierIsReleased_data() {
    QTest::addColumn<QString>("modifier");
    QTest::newRow("alt") << "alt";
    QTest::newRow("shift") << "shift";
    QTest::newRow("super") << "super";
  }
  void heldModifierIsReleased() {
    QFETCH(QString, modifier);
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    const ItemPtr item = addText(QStringLiteral("held ") + modifier);

    run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), modifier});
    QVERIFY(waitFor([&] { return target.keys().size() == 1; }));
    const qsizetype mark = target.mark();
    m_app->paste(item, false);
    const bool pasted = waitFor([&] { return target.text() == item->Text; });
    run(QStringLiteral("xdotool"), {QStringLiteral("keyup"), modifier});
    QVERIFY(pasted);
    QVERIFY(waitFor([&] { return target.keys(mark).size() >= kCtrlV.size() + 1; }));
    QStringList keys = target.keys(mark);
    QVERIFY2(!keys.isEmpty() && keys.takeFirst().startsWith(u"release "),
             qPrintable(target.keys().join(u", ")));
    QCOMPARE(keys, kCtrlV);
  }

  // Without direct pasting the item is on the clipboard and nothing is typed.
  void directPastingOffTypesNothing() {
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    setPasteDirect(false);
    const ItemPtr item = addText(QStringLiteral("only copied"));

    m_app->paste(item, false);
    QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), item->Text.toUtf8());
    tasks::waitForAll();
    QTest::qWait(300);  // well past the paste delay
    QCOMPARE(target.keys(), QStringList());
    QCOMPARE(target.text(), QString());
  }

  // Each of several quick pastes types its own Ctrl+V.
  void quickPastesEachType() {
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    const ItemPtr item = addText(QStringLiteral("twice "));

    m_app->paste(item, false);
    m_app->paste(item, false);
    QVERIFY(waitFor([&] { return target.text() == item->Text + item->Text; }));
    QVERIFY(waitFor([&] { return target.keys().size() >= 2 * kCtrlV.size(); }));
    QCOMPARE(target.keys(), kCtrlV + kCtrlV);
  }

  // When the window to go back to is gone, nothing is typed into whichever window the
  // focus went to; the item stays on the clipboard and the reason is logged.
  void goneWindowIsNotTypedInto() {
    Target target(QStringLiteral("target")), witness(QStringLiteral("witness"));
    QVERIFY(target.ready());
    QVERIFY(witness.ready());
    chooseTarget(target.window());
    target.stop();
    QVERIFY(waitFor([&] { return sys::foregroundWindow() == witness.window(); }));
    sys::restoreForeground();
    const ItemPtr item = addText(QStringLiteral("nowhere to go"));
    const qsizetype mark = witness.mark();

    LogCapture log;
    m_app->paste(item, false);
    tasks::waitForAll();
    QTest::qWait(300);
    QVERIFY2(
        log.lines().contains(QStringLiteral("vellumbox: paste: the window to paste into no longer exists")),
        qPrintable(log.text()));
    QCOMPARE(witness.keys(mark), QStringList());
    QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), item->Text.toUtf8());
  }

  // Another window came to the front after the focus went back (the user clicked it, or a
  // program raised itself): Ctrl+V is not typed into it, and the reason is logged.
  void anotherWindowInFrontIsNotTypedInto() {
    Target target(QStringLiteral("target")), witness(QStringLiteral("witness"));
    QVERIFY(target.ready());
    QVERIFY(witness.ready());
    chooseTarget(target.window());
    activate(witness.window());
    const ItemPtr item = addText(QStringLiteral("not for the witness"));
    QVERIFY(!writeItem(*m_app->store(), *item, false));
    const qsizetype mark = witness.mark();

    LogCapture log;
    QVERIFY(!pastetask::run(pastetask::Clock::now()));
    QTest::qWait(300);
    QCOMPARE(log.lines(),
             QStringList{"vellumbox: paste: another window than the one to paste into is in front"});
    QCOMPARE(witness.keys(mark), QStringList());
    QCOMPARE(target.keys(), QStringList());
  }

  // A paste task that starts long after its wait (behind a stalled queue, a system that
  // froze) types nothing: by then the user has moved on. On time, it types.
  void latePasteTypesNothing_data() {
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("typed");
    QTest::newRow("on time") << 0 << true;
    QTest::newRow("3 s late") << 3000 << false;
    QTest::newRow("50 s late") << 50000 << false;
  }
  void latePasteTypesNothing() {
    QFETCH(int, lateMs);
    QFETCH(bool, typed);
    Target target(QStringLiteral("target"));
    QVERIFY(target.ready());
    chooseTarget(target.window());
    const ItemPtr item = addText(QStringLiteral("late by %1 ms").arg(lateMs));
    QVERIFY(!writeItem(*m_app->store(), *item, false));

    LogCapture log;
    const auto requested = pastetask::Clock::now() - pastetask::kDelay - std::chrono::milliseconds(lateMs);
    QCOMPARE(pastetask::run(requested), typed);
    if (typed) {
      QVERIFY(waitFor([&] { return target.text() == item->Text; }));
      QCOMPARE(log.lines(), QStringList());
      return;
    }
    QTest::qWait(300);
    QCOMPARE(target.keys(), QStringList());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines()[0].startsWith(QStringLiteral("vellumbox: paste: started %1").arg(lateMs / 1000)),
             qPrintable(log.text()));
    QVERIFY2(log.lines()[0].endsWith(u" ms late; nothing was typed"), qPrintable(log.text()));
  }
};

int main(int argc, char** argv) {
  // The toolkit must find the private display when it starts, and no session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  XvfbServer server;
  const QString why = server.start();
  qputenv("QT_QPA_PLATFORM", why.isEmpty() ? "xcb" : "offscreen");
  QApplication app(argc, argv);
  TestPasteX11 test(why);
  return QTest::qExec(&test, argc, argv);
}

#include "test_paste_x11.moc"
