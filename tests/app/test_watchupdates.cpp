// The application's side of the update service, against a fake service: the settings
// page hears of every change on the UI thread and follows it, whether the copy can update is asked once
// and off the UI thread, and start-up reports a roll-back once.

#include "app/application.h"
#include "app/updates/appupdater.h"
#include "support/logcapture.h"
#include "support/testapp.h"
#include "ui/prefs/prefsstate.h"
#include "ui/stripview.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

class FakeUpdater : public appUpdater {
public:
  bool AutomaticChecks() override { return true; }
  void Check() override {}
  bool Enabled() override {
    enabledThread = QThread::currentThread();
    ++enabledCalls;
    return true;
  }
  QDateTime LastCheck() override { return last; }
  QAction* MenuItem(QObject* parent) override { return new QAction(parent); }
  std::function<void()> OnChange(std::function<void()> callback) override {
    onChange = std::move(callback);
    return [] {};
  }
  void SetAutomaticChecks(bool) override {}
  void ReportStarted() override { ++started; }
  QString TakeRolledBack() override { return std::exchange(rolledBack, QString()); }

  std::function<void()> onChange;
  QDateTime last;  // set before a change is reported
  std::atomic<QThread*> enabledThread{nullptr};
  std::atomic<int> enabledCalls{0};
  int started = 0;
  QString rolledBack = QStringLiteral("2.0.0");
};

}  // namespace

class TestWatchUpdates : public QObject {
  Q_OBJECT

private slots:
  void watchesAndReports() {
    QTemporaryDir dir;
    FakeUpdater fake;
    appWiring wiring;
    wiring.updates = &fake;
    const std::unique_ptr<Application> app = openTestApp(dir.path(), std::move(wiring));
    QVERIFY(app);
    QSignalSpy enabled(app.get(), &Application::updatesEnabledKnown);
    QSignalSpy changed(app.get(), &Application::updatesChanged);

    LogCapture log;
    app->ready();
    QTRY_COMPARE(enabled.count(), 1);
    QCOMPARE(enabled.first().first().toBool(), true);
    QCOMPARE(fake.enabledCalls.load(), 1);
    QVERIFY(fake.enabledThread.load() != QThread::currentThread());
    QCOMPARE(fake.started, 1);
    const QStringList lines = log.lines();
    QVERIFY2(lines.contains(QStringLiteral("vellumbox: version 2.0.0 did not start; this one was put back")),
             qPrintable(lines.join(u'\n')));

    // A change reported from the service's own thread arrives on the UI thread.
    QVERIFY(fake.onChange);
    QThread* seenOn = nullptr;
    connect(app.get(), &Application::updatesChanged, this, [&seenOn] { seenOn = QThread::currentThread(); });
    std::thread([&fake] { fake.onChange(); }).join();
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(seenOn, QThread::currentThread());

    // The settings page follows both: the answer, and the last check after a change.
    QCOMPARE(app->view()->prefs->updatesEnabled.value(), std::optional<bool>(true));
    fake.last = QDateTime::currentDateTimeUtc();
    std::thread([&fake] { fake.onChange(); }).join();
    QTRY_COMPARE(app->view()->prefs->updatesLast.value(), fake.last);
    app->finish();
  }

  // Without a service nothing is watched (and nothing crashes).
  void noService() {
    QTemporaryDir dir;
    const std::unique_ptr<Application> app = openTestApp(dir.path());
    QVERIFY(app);
    QSignalSpy enabled(app.get(), &Application::updatesEnabledKnown);
    app->watchUpdates();
    QTest::qWait(50);
    QCOMPARE(enabled.count(), 0);
  }
};

QTEST_MAIN(TestWatchUpdates)
#include "test_watchupdates.moc"
