// registerShortcut's sequence against a recording registry: what is unregistered and
// registered, and what the application then holds.

#include "app/application.h"
#include "app/desktop/shortcuts.h"
#include "support/testapp.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the system's registry: it takes no real keys, logs the calls in order and fails on
// demand.
class RecordingRegistry : public shortcutRegistry {
public:
  Error register_(const QString& text, std::function<void()> callback) override {
    calls << "register " + text;
    // The call is logged before this check, so a refused registration still shows in calls, while
    // last keeps the callback of the latest one that succeeded.
    if (!failWith.isEmpty()) return Error(failWith);
    last = std::move(callback);
    return {};
  }
  void unregister(const QString& text) override { calls << "unregister " + text; }

  QStringList calls;
  QString failWith;
  std::function<void()> last;
};

}  // namespace

class TestShortcuts : public QObject {
  Q_OBJECT

private slots:
  void sequence_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failWith");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("first") << QString() << "Ctrl+Alt+V" << QString() << QStringList{"register Ctrl+Alt+V"}
                           << "Ctrl+Alt+V";
    // The old one goes first, so the same combination in lower case is free again.
    QTest::newRow("lower-case default re-registers")
        << "Ctrl+Alt+V"
        << "ctrl+alt+v" << QString() << QStringList{"unregister Ctrl+Alt+V", "register ctrl+alt+v"}
        << "ctrl+alt+v";
    QTest::newRow("empty text leaves none")
        << "Ctrl+Alt+V" << QString() << QString() << QStringList{"unregister Ctrl+Alt+V"} << QString();
    QTest::newRow("empty text, none before")
        << QString() << QString() << QString() << QStringList() << QString();
    // The previous shortcut is given up before the new one is tried, and it is not put back when
    // that one is refused.
    QTest::newRow("failure leaves none, the previous included")
        << "Ctrl+Alt+V"
        << "Ctrl+Alt+B"
        << "taken" << QStringList{"unregister Ctrl+Alt+V", "register Ctrl+Alt+B"} << QString();
  }
  void sequence() {
    QFETCH(QString, previous);
    QFETCH(QString, text);
    QFETCH(QString, failWith);
    QFETCH(QStringList, calls);
    QFETCH(QString, shortcut);
    QTemporaryDir dir;
    RecordingRegistry keys;
    appWiring wiring;
    // The wiring gets a bare pointer, so keys must outlive the application; declared before app,
    // it is destroyed after it.
    wiring.keys = &keys;
    const std::unique_ptr<Application> app = openTestApp(dir.path(), std::move(wiring));
    QVERIFY(app);
    // An Error is true when it holds a failure, so the negation means that the previous shortcut
    // was registered.
    if (!previous.isEmpty()) QVERIFY(!app->registerShortcut(previous));
    // Drops whatever was logged up to here, so that the comparison sees only the calls of the
    // registration under test.
    keys.calls.clear();

    // Set only now, since earlier it would have made the previous registration fail as well.
    keys.failWith = failWith;
    const Error error = app->registerShortcut(text);
    QCOMPARE(error.message(), failWith.isEmpty() ? QString() : failWith);
    QCOMPARE(keys.calls, calls);
    QCOMPARE(app->shortcut(), shortcut);
  }
};

QTEST_MAIN(TestShortcuts)
#include "test_shortcuts.moc"
