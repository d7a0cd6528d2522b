// The settings page's state over the real application through its host: its shortcut
// flow through the application's registerShortcut and a registry that refuses like another program, and
// its test notification through the application's notifier.

#include "app/application.h"
#include "app/desktop/shortcuts.h"
#include "app/notify/notifier.h"
#include "app/settingshost.h"
#include "locales/locales.h"
#include "support/logcapture.h"
#include "support/testapp.h"
#include "ui/prefs/prefsstate.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Holds what is registered; a combination in taken is refused.
class Registry : public shortcutRegistry {
public:
  // The combination is looked up by its normal form, so entries in taken must be written that way:
  // "Ctrl+Shift+K" there refuses the text "Ctrl+Shift+k". The refusal comes before the append, so
  // held keeps its contents. The callback is dropped, as these tests press no keys.
  Error register_(const QString& text, std::function<void()>) override {
    if (taken.contains(parseShortcut(text).value().normalForm())) return Error(u"the combination is taken"_s);
    held << text;
    return {};
  }
  void unregister(const QString& text) override { held.removeAll(text); }
  QStringList held;
  QStringList taken;
};

class Notifier : public notifier {
public:
  Error show(const notificationRequest& request) override {
    shown << request.identifier;
    return outcome;
  }
  bool supported() override { return true; }
  QStringList shown;  // read once the state is idle again
  Error outcome;
};

// Member order matters. The application is given pointers to keys and notes, and the state points
// to the host and the properties, so state is declared last and destroyed first.
struct Fixture {
  Fixture() {
    appWiring wiring;
    wiring.keys = &keys;
    wiring.note = &notes;
    app = openTestApp(dir.path(), std::move(wiring));
    if (!app) qFatal("OpenStore");
    settings = app->settings();
    // An Error that converts to true is a failure. Registering the saved shortcut here gives
    // recording(true) something to release.
    if (app->registerShortcut(settings->Get().Shortcut)) qFatal("register");
    host = std::make_unique<settingsHost>(*app);
    state = std::make_unique<prefsState>(app->store(), settings, host.get(),
                                         prefsPanelValues{&placement, &open, &vertical, &now, &dark});
  }
  QTemporaryDir dir;
  SettingsStorePtr settings;
  Registry keys;
  Notifier notes;
  std::unique_ptr<Application> app;
  std::unique_ptr<settingsHost> host;
  QProperty<QString> placement;
  QProperty<bool> open{true}, vertical{true}, dark{false};
  QProperty<Timestamp> now;
  std::unique_ptr<prefsState> state;
};

}  // namespace

class TestSettingsPage : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY(!locales::init()); }

  void recordingThroughTheApplication_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("saved");
    QTest::newRow("free") << QStringList() << u"Ctrl+Shift+k"_s << u"Ctrl+Shift+k"_s;
    // With the new combination refused, the shortcut registered by the fixture must come back,
    // both in the registry and in the settings.
    QTest::newRow("taken") << QStringList{u"Ctrl+Shift+K"_s} << u"Ctrl+Alt+V"_s << u"Ctrl+Alt+V"_s;
  }
  void recordingThroughTheApplication() {
    Fixture f;
    QFETCH(QStringList, taken);
    // Set after the fixture is built, so that only the registration made when recording ends can
    // be refused.
    f.keys.taken = taken;
    f.state->refresh();

    f.state->recording(true);
    QVERIFY(f.keys.held.isEmpty());  // pressing the old shortcut now reaches the recorder
    QVERIFY(f.app->shortcut().isEmpty());
    f.state->shortcut = parseShortcut(u"Ctrl+Shift+K"_s).value();
    LogCapture log;
    f.state->recording(false);

    QFETCH(QString, held);
    QCOMPARE(f.keys.held, QStringList{held});
    QCOMPARE(f.app->shortcut(), held);
    QTEST(f.settings->Get().Shortcut, "saved");
    QCOMPARE(f.state->shortcut.value().normalForm(), parseShortcut(held).value().normalForm());
    QCOMPARE(f.state->shortcutNote.value().isEmpty(), taken.isEmpty());
    // taken holds no entry or one, so its size is also the number of lines expected: none on
    // success, one for the refusal.
    QCOMPARE(log.lines().size(), taken.size());
  }

  void refusedTestNotification() {
    Fixture f;
    f.notes.outcome = notAllowedError();
    f.state->refresh();
    QVERIFY(f.state->notifyOK);
    LogCapture log;
    // The switch is set before notifyChanged, as a click would do, and the page then waits for the
    // answer with notifyBusy set.
    f.state->notify = true;
    f.state->notifyChanged();
    QTRY_VERIFY(!f.state->notifyBusy);
    QCOMPARE(f.notes.shown, QStringList{u"test"_s});
    QVERIFY(f.state->notifyDenied);
    // The refusal turns the switch back off, and the stored setting must be off too.
    QVERIFY(!f.state->notify);
    QVERIFY(!f.settings->Get().Notify);
    QVERIFY(log.lines().isEmpty());  // a refusal is shown on the page, not logged
  }
};

QTEST_MAIN(TestSettingsPage)
#include "test_settingspage.moc"
