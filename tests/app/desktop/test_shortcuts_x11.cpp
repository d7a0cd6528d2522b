// Global shortcuts through the system registry against a real X server (a private Xvfb),
// pressed with xdotool. Skips where Xvfb or xdotool is missing.

#include "app/desktop/shortcuts.h"
#include "support/xvfbserver.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Another X client, to hold a combination before the program asks for it.
class OtherClient {
public:
  OtherClient() {
    int screen = 0;
    m_conn = xcb_connect(nullptr, &screen);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    m_root = it.data->root;
  }
  ~OtherClient() { xcb_disconnect(m_conn); }

  xcb_keycode_t keycode(xcb_keysym_t keysym) {
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(m_conn),
                                                                                &xcb_key_symbols_free);
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(symbols.get(), keysym), &std::free);
    return codes ? codes.get()[0] : 0;
  }

  // True when the grab was granted.
  bool grab(xcb_keycode_t key, std::uint16_t mods) {
    xcb_generic_error_t* error = xcb_request_check(
        m_conn, xcb_grab_key_checked(m_conn, 1, m_root, mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    return !error;
  }
  void ungrab(xcb_keycode_t key, std::uint16_t mods) {
    xcb_ungrab_key(m_conn, key, m_root, mods);
    xcb_flush(m_conn);
  }

  // The key symbols of one key, as many as the server keeps per key.
  std::vector<xcb_keysym_t> keysyms(xcb_keycode_t key) {
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> r(
        xcb_get_keyboard_mapping_reply(m_conn, xcb_get_keyboard_mapping(m_conn, key, 1), nullptr), &std::free);
    if (!r) return {};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    return std::vector<xcb_keysym_t>(syms, syms + r->keysyms_per_keycode);
  }
  // True when the server took the new symbols of that key.
  bool remap(xcb_keycode_t key, const std::vector<xcb_keysym_t>& syms) {
    xcb_generic_error_t* error = xcb_request_check(
        m_conn, xcb_change_keyboard_mapping_checked(m_conn, 1, key, std::uint8_t(syms.size()), syms.data()));
    std::free(error);
    return !error;
  }

private:
  xcb_connection_t* m_conn = nullptr;
  xcb_window_t m_root = 0;
};

constexpr std::uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;

}  // namespace

class TestShortcutsX11 : public QObject {
  Q_OBJECT

  XvfbServer m_x;
  QObject m_context;
  std::unique_ptr<systemShortcuts> m_keys;
  int m_presses = 0;

  void xdotool(const QStringList& args) { QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0); }

  // Presses arrive posted to the UI thread; after the first one, give a second one the
  // time it would take to show up.
  void expectPresses(int n) {
    QTRY_COMPARE_WITH_TIMEOUT(m_presses, n, 5000);
    QTest::qWait(150);
    QCOMPARE(m_presses, n);
  }

private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      QSKIP("needs Xvfb and xdotool");
    const QString error = m_x.start();
    if (!error.isEmpty()) QSKIP(qPrintable(error));
  }
  void init() {
    m_keys = std::make_unique<systemShortcuts>(&m_context);
    m_presses = 0;
  }
  void cleanup() { m_keys.reset(); }

  // Texts out of the text form fail with its messages; every key name registers.
  void registration_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank") << "  "
                           << "accelerator: empty accelerator";
    QTest::newRow("empty part") << "Ctrl++Alt+V"
                                << "accelerator: invalid accelerator \"Ctrl++Alt+V\"";
    QTest::newRow("unknown modifier") << "Hyper+V"
                                      << "accelerator: unknown modifier \"Hyper\" in \"Hyper+V\"";
    QTest::newRow("unknown key") << "Ctrl+Alt+Vee"
                                 << "accelerator: unknown key \"Vee\" in \"Ctrl+Alt+Vee\"";
    QTest::newRow("plus key") << "Ctrl++" << QString();
    QTest::newRow("lower case") << "ctrl+alt+v" << QString();
    QTest::newRow("super") << "Super+Shift+K" << QString();
    QTest::newRow("digit") << "Ctrl+Alt+7" << QString();
    QTest::newRow("punctuation") << "Ctrl+Alt+," << QString();
    // Xvfb's US keyboard has no such key: a name the layout lacks is refused.
    QTest::newRow("key not on the keyboard") << "Ctrl+Alt+é"
                                             << "the key É is not on this keyboard";
    const char* names[] = {"F1",
                           "F12",
                           "Num0",
                           "Num9",
                           "Space",
                           "Tab",
                           "CapsLock",
                           "NumLock",
                           "ScrollLock",
                           "Backspace",
                           "Delete",
                           "Insert",
                           "Enter",
                           "Up",
                           "Down",
                           "Left",
                           "Right",
                           "Home",
                           "End",
                           "PageUp",
                           "PageDown",
                           "Escape",
                           "VolumeUp",
                           "VolumeDown",
                           "VolumeMute",
                           "MediaNextTrack",
                           "MediaPreviousTrack",
                           "MediaStop",
                           "MediaPlayPause",
                           "PrintScreen",
                           "NumDec",
                           "NumAdd",
                           "NumSub",
                           "NumMult",
                           "NumDiv"};
    for (const char* name : names)
      QTest::newRow(name) << QStringLiteral("Ctrl+Alt+%1").arg(QLatin1String(name)) << QString();
  }
  void registration() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const Error result = m_keys->register_(text, [] {});
    QCOMPARE(result.message(), error);
    if (!error.isEmpty()) return;
    // Registered for real: the same combination in another spelling is now taken here.
    QVERIFY(
        m_keys->register_(text.toUpper(), [] {}).message().endsWith(QStringLiteral("is already registered")));
    m_keys->unregister(text);
    QVERIFY(!m_keys->register_(text, [] {}));
  }

  // A combination another client holds is refused as such, and a refusal part-way through
  // the lock variants leaves none of ours behind.
  void heldByAnotherClient() {
    OtherClient other;
    const xcb_keycode_t b = other.keycode('b');
    QVERIFY(b);
    QVERIFY(other.grab(b, kCtrlAlt));
    QCOMPARE(m_keys->register_(QStringLiteral("Ctrl+Alt+B"), [] {}).message(),
             QStringLiteral("another application holds Ctrl+Alt+B"));
    other.ungrab(b, kCtrlAlt);

    QVERIFY(other.grab(b, kCtrlAlt | kNumLock | XCB_MOD_MASK_LOCK));
    QCOMPARE(m_keys->register_(QStringLiteral("Ctrl+Alt+B"), [] {}).message(),
             QStringLiteral("another application holds Ctrl+Alt+B"));
    OtherClient third;
    QVERIFY(third.grab(b, kCtrlAlt));
    QVERIFY(third.grab(b, kCtrlAlt | XCB_MOD_MASK_LOCK));
    QVERIFY(third.grab(b, kCtrlAlt | kNumLock));
  }

  // One press is one callback, whatever the lock keys, and a held combination is still
  // one press although X repeats it.
  void onePressOneCall_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("press");
    QTest::newRow("press") << QStringList() << QStringList{u"key"_s, u"ctrl+alt+v"_s};
    QTest::newRow("NumLock on") << QStringList{u"key"_s, u"Num_Lock"_s}
                                << QStringList{u"key"_s, u"ctrl+alt+v"_s};
    QTest::newRow("CapsLock on") << QStringList{u"key"_s, u"Caps_Lock"_s}
                                 << QStringList{u"key"_s, u"ctrl+alt+v"_s};
    QTest::newRow("held for a second")
        << QStringList()
        << QStringList{u"keydown"_s, u"ctrl+alt+v"_s, u"sleep"_s, u"1.2"_s, u"keyup"_s, u"ctrl+alt+v"_s};
  }
  void onePressOneCall() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, press);
    QVERIFY(!m_keys->register_(QStringLiteral("Ctrl+Alt+V"), [this] { ++m_presses; }));
    if (!before.isEmpty()) xdotool(before);
    xdotool(press);
    expectPresses(1);
    xdotool(press);
    expectPresses(2);
    if (!before.isEmpty()) xdotool(before);  // the lock back off for the next row
  }

  // Super is its own modifier, not Alt's: Super+V fires on Super+V only, and Alt+V stays
  // free for other programs to take.
  void superIsNotAlt() {
    QVERIFY(!m_keys->register_(QStringLiteral("Super+V"), [this] { ++m_presses; }));
    xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
    QTest::qWait(300);
    QCOMPARE(m_presses, 0);
    OtherClient other;
    const xcb_keycode_t v = other.keycode('v');
    QVERIFY(v);
    QVERIFY(other.grab(v, XCB_MOD_MASK_1));
    other.ungrab(v, XCB_MOD_MASK_1);
    xdotool({QStringLiteral("key"), QStringLiteral("super+v")});
    expectPresses(1);
  }

  // A key map changed between registering and unregistering (the key no longer carries
  // the symbol) still leaves no grab of ours behind.
  void keymapChangeLeavesNoGrab() {
    OtherClient other;
    const xcb_keycode_t v = other.keycode('v');
    QVERIFY(v);
    const std::vector<xcb_keysym_t> original = other.keysyms(v);
    QVERIFY(!original.empty());
    QVERIFY(!m_keys->register_(QStringLiteral("Ctrl+Alt+V"), [] {}));
    QVERIFY(other.remap(v, std::vector<xcb_keysym_t>(original.size(), XCB_NO_SYMBOL)));
    m_keys->unregister(QStringLiteral("Ctrl+Alt+V"));
    const bool freed = other.grab(v, kCtrlAlt) && other.grab(v, kCtrlAlt | kNumLock | XCB_MOD_MASK_LOCK);
    QVERIFY(other.remap(v, original));
    QVERIFY(freed);
  }

  // After unregistering, presses reach nobody; registering again works.
  void unregisterStopsPresses() {
    QVERIFY(!m_keys->register_(QStringLiteral("Ctrl+Alt+V"), [this] { ++m_presses; }));
    m_keys->unregister(QStringLiteral("ctrl+alt+v"));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
    QTest::qWait(300);
    QCOMPARE(m_presses, 0);
    QVERIFY(!m_keys->register_(QStringLiteral("Ctrl+Alt+V"), [this] { ++m_presses; }));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
    expectPresses(1);
  }
};

QTEST_MAIN(TestShortcutsX11)
#include "test_shortcuts_x11.moc"
