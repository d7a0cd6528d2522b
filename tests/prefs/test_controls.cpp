// The page's own controls: the switch and the shortcut recorder, driven by mouse and
// keyboard as a user would, and read back through the accessibility interface.

#include "ui/kit/lookcontrols.h"
#include "ui/prefs/shortcutrecorder.h"
#include "ui/prefs/switchbutton.h"

#include <QAccessible>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct Press {
  int key;
  int modifiers;
};
using Presses = QList<Press>;

// A window holding the control under test and a second focusable control.
struct Window {
  QWidget window;
  QWidget* other = nullptr;
  template <class W>
  W* add() {
    auto* layout = new QVBoxLayout(&window);
    auto* w = new W(&window);
    layout->addWidget(w);
    other = new SwitchButton(&window);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) qFatal("window not active");
    w->setFocus();
    return w;
  }
};

}  // namespace

Q_DECLARE_METATYPE(Presses)

class TestControls : public QObject {
  Q_OBJECT

private slots:
  void switchTogglesByMouseAndSpace() {
    Window w;
    auto* sw = w.add<SwitchButton>();
    sw->setAccessibleName(u"Notify on copy"_s);
    QSignalSpy clicked(sw, &QAbstractButton::clicked);
    QVERIFY(sw->focusPolicy() & Qt::TabFocus);

    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(sw->isChecked());
    QTest::keyClick(sw, Qt::Key_Space);
    QVERIFY(!sw->isChecked());
    QCOMPARE(clicked.size(), 2);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sw);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), u"Notify on copy"_s);
    QVERIFY(iface->state().checkable);
    QVERIFY(!iface->state().checked);
    sw->setChecked(true);  // a value set from outside is not a click
    QVERIFY(iface->state().checked);
    QCOMPARE(clicked.size(), 2);

    sw->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton);
    QVERIFY(sw->isChecked());
    QVERIFY(iface->state().disabled);
  }

  // Under the pointer the track lights up, on and off, as the buttons' plates do.
  void switchShowsHover() {
    Window w;
    auto* sw = w.add<SwitchButton>();
    sw->setColors(look::controlColors(false));
    for (bool on : {false, true}) {
      sw->setChecked(on);
      // A quarter of the way in from the end the knob is away from.
      const QPoint track(sw->width() / 2 + (on ? -9 : 9), sw->height() / 2);
      const auto colorAt = [&] { return sw->grab().toImage().pixelColor(track * sw->devicePixelRatio()); };
      QTest::mouseMove(w.other);
      QTRY_VERIFY(!sw->underMouse());
      const QColor idle = colorAt();
      QTest::mouseMove(sw, track);
      QTRY_VERIFY(sw->underMouse());
      QVERIFY2(colorAt() != idle, on ? "on" : "off");
    }
  }

  // What a recording reports, in order: "start", "edit <normal form>" (or "edit" for the
  // cleared combination) and "end".
  void recording_data() {
    QTest::addColumn<Presses>("presses");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("value");

    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const QStringList started{u"start"_s};
    QTest::newRow("space, ctrl shift k")
        << Presses{{Qt::Key_Space, 0},
                   {Qt::Key_Control, ctrl},
                   {Qt::Key_Shift, ctrl | shift},
                   {Qt::Key_K, ctrl | shift}}
        << QStringList{u"start"_s, u"edit Ctrl+Shift+K"_s, u"end"_s} << u"Ctrl+Shift+K"_s;
    QTest::newRow("enter, the default")
        << Presses{{Qt::Key_Return, 0}, {Qt::Key_V, ctrl | alt}}
        << QStringList{u"start"_s, u"edit Ctrl+Alt+V"_s, u"end"_s} << u"Ctrl+Alt+V"_s;
    QTest::newRow("escape cancels") << Presses{{Qt::Key_Space, 0}, {Qt::Key_Escape, 0}}
                                    << QStringList{u"start"_s, u"end"_s} << u"Super+F5"_s;
    QTest::newRow("backspace clears") << Presses{{Qt::Key_Space, 0}, {Qt::Key_Backspace, 0}}
                                      << QStringList{u"start"_s, u"edit"_s, u"end"_s} << QString();
    QTest::newRow("with modifiers they are keys")
        << Presses{{Qt::Key_Space, 0}, {Qt::Key_Backspace, ctrl}}
        << QStringList{u"start"_s, u"edit Ctrl+Backspace"_s, u"end"_s} << u"Ctrl+Backspace"_s;
    // Keys it cannot write, and keys without Ctrl, Alt or Super, leave it listening.
    QTest::newRow("ignored keys") << Presses{{Qt::Key_Space, 0}, {Qt::Key_A, 0},      {Qt::Key_A, shift},
                                             {Qt::Key_Space, 0}, {Qt::Key_F13, ctrl}, {Qt::Key_Shift, shift}}
                                  << started << u"Super+F5"_s;
    QTest::newRow("other keys while idle")
        << Presses{{Qt::Key_K, ctrl}, {Qt::Key_Escape, 0}} << QStringList() << u"Super+F5"_s;
  }
  void recording() {
    QStringList events;  // outlives the window, which cancels a recording as it goes
    Window w;
    auto* rec = w.add<ShortcutRecorder>();
    rec->setValue(Shortcut{Shortcut::Super, u"F5"_s});
    connect(rec, &ShortcutRecorder::recordingChanged, this,
            [&](bool started) { events << (started ? u"start"_s : u"end"_s); });
    connect(rec, &ShortcutRecorder::edited, this, [&](const Shortcut& s) {
      // The new value is in place by the time the edit is reported.
      QCOMPARE(rec->value(), s);
      events << (s.key.isEmpty() ? u"edit"_s : u"edit "_s + s.normalForm());
    });

    QFETCH(Presses, presses);
    for (const Press& p : presses) QTest::keyPress(rec, Qt::Key(p.key), Qt::KeyboardModifiers(p.modifiers));

    QTEST(events, "events");
    QFETCH(QString, value);
    QCOMPARE(rec->value().key.isEmpty() ? QString() : rec->value().normalForm(), value);
    QCOMPARE(rec->isRecording(), events.size() == 1);
  }

  void clickStartsAndLeavingCancels() {
    Window w;
    auto* rec = w.add<ShortcutRecorder>();
    QSignalSpy changes(rec, &ShortcutRecorder::recordingChanged);
    QSignalSpy edits(rec, &ShortcutRecorder::edited);
    QTest::mouseClick(rec, Qt::LeftButton);
    QVERIFY(rec->isRecording());
    QTest::mouseClick(rec, Qt::LeftButton);  // a second click gives up
    QVERIFY(!rec->isRecording());

    QTest::mouseClick(rec, Qt::LeftButton);
    w.other->setFocus();
    QVERIFY(!rec->isRecording());
    QCOMPARE(changes.size(), 4);
    QCOMPARE(edits.size(), 0);

    // Tab without a modifier moves on rather than being recorded.
    rec->setFocus();
    QTest::keyClick(rec, Qt::Key_Space);
    QTest::keyClick(&w.window, Qt::Key_Tab);
    QVERIFY(!rec->isRecording());
    QVERIFY(w.other->hasFocus());
  }

  // While recording, the window's own shortcuts do not take the keys away.
  void recordingWinsOverWindowShortcuts() {
    Window w;
    auto* rec = w.add<ShortcutRecorder>();
    int fired = 0;
    auto* windowShortcut = new QShortcut(QKeySequence(u"Ctrl+,"_s), &w.window);
    connect(windowShortcut, &QShortcut::activated, this, [&] { ++fired; });
    QTest::keyClick(rec, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(fired, 1);
    QTest::keyClick(rec, Qt::Key_Space);
    QTest::keyClick(rec, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(fired, 1);
    QCOMPARE(rec->value().normalForm(), u"Ctrl+,"_s);
  }

  void recorderIsAHotkeyField() {
    Window w;
    auto* rec = w.add<ShortcutRecorder>();
    rec->setAccessibleName(u"Shortcut to open Vellumbox"_s);
    rec->setValue(Shortcut{Shortcut::Ctrl | Shortcut::Alt, u"V"_s});
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(rec);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::HotkeyField);
    QCOMPARE(iface->text(QAccessible::Name), u"Shortcut to open Vellumbox"_s);
    QCOMPARE(iface->text(QAccessible::Value), u"Ctrl+Alt+V"_s);
    QVERIFY(iface->state().focusable);
    QVERIFY(!iface->state().pressed);

    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(rec->isRecording());
    QVERIFY(iface->state().pressed);
    QTest::keyPress(rec, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(iface->text(QAccessible::Value), u"Ctrl+…"_s);
    // Held in any order, the modifiers read in the order of the text form.
    QTest::keyPress(rec, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyPress(rec, Qt::Key_Meta, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    QCOMPARE(iface->text(QAccessible::Value), u"Super+Ctrl+Shift+…"_s);
  }
};

QTEST_MAIN(TestControls)
#include "test_controls.moc"
