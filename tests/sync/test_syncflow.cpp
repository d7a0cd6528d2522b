// The flow that gets the sync service its passphrase: the keyring (on a worker), the
// dialog at start, the settings page's field, a refused passphrase asked again, Cancel, and
// a keyring's late answer for a folder no longer chosen. The keyring, the service and the
// dialog are recording stand-ins here; the keyring itself has its own test.

#include "app/sync/syncflow.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using State = SyncStatus::State;

namespace {

struct Recorder {
  QMutex mu;
  QStringList calls;  // "load A", "store A pw", "start A pw", "stop", "ask A", "ask A wrong"
  QHash<QString, QByteArray> keyring;
  bool keyringAnswers = true;
  QSemaphore* loadGate = nullptr;  // when set, a load of folder "slow" waits for a release
  SyncFlow::Answer pending;        // the open dialog's answer

  void add(const QString& call) {
    QMutexLocker lock(&mu);
    calls << call;
  }
  QStringList taken() {
    QMutexLocker lock(&mu);
    return std::exchange(calls, {});
  }

  SyncFlow::Hooks hooks() {
    SyncFlow::Hooks h;
    h.load = [this](const QString& folder) -> std::optional<QByteArray> {
      if (loadGate && folder == u"slow") loadGate->acquire();
      add(u"load "_s + folder);
      QMutexLocker lock(&mu);
      if (!keyringAnswers || !keyring.contains(folder)) return std::nullopt;
      return keyring.value(folder);
    };
    h.store = [this](const QString& folder, const QByteArray& passphrase) {
      add(u"store %1 %2"_s.arg(folder, QString::fromUtf8(passphrase)));
      QMutexLocker lock(&mu);
      if (!keyringAnswers) return false;
      keyring.insert(folder, passphrase);
      return true;
    };
    h.start = [this](const QString& folder, const QByteArray& passphrase) {
      add(u"start %1 %2"_s.arg(folder, QString::fromUtf8(passphrase)));
    };
    h.stop = [this] { add(u"stop"_s); };
    h.ask = [this](const QString& folder, bool wrong, SyncFlow::Answer answer) {
      add(u"ask "_s + folder + (wrong ? u" wrong"_s : QString()));
      pending = std::move(answer);
    };
    return h;
  }
  void answer(std::optional<QByteArray> passphrase) {
    QVERIFY(pending);
    std::exchange(pending, {})(std::move(passphrase));
  }
};

}  // namespace

class TestSyncFlow : public QObject {
  Q_OBJECT
private slots:
  void keyringHolds();
  void askedAtStart_data();
  void askedAtStart();
  void refusedAskedAgain_data();
  void refusedAskedAgain();
  void cancelLeavesItOff();
  void fromThePage();
  void switchedOffOrMoved();
};

// Waits until the calls made so far are exactly expected.
#define EXPECT_CALLS(rec, ...)                                                             \
  do {                                                                                     \
    const QStringList expected{__VA_ARGS__};                                               \
    QStringList got;                                                                       \
    QTRY_VERIFY_WITH_TIMEOUT((got += (rec).taken(), got.size() >= expected.size()), 5000); \
    QTest::qWait(20); /* nothing more follows */                                           \
    got += (rec).taken();                                                                  \
    QCOMPARE(got, expected);                                                               \
  } while (false)

void TestSyncFlow::keyringHolds() {
  Recorder rec;
  rec.keyring.insert(u"A"_s, "pw");
  SyncFlow flow(rec.hooks());
  flow.apply(true, u"A"_s, true);
  EXPECT_CALLS(rec, u"load A"_s, u"start A pw"_s);
  QVERIFY(flow.kept());
  // Taken: nothing to store again; a second apply of the same folder changes nothing.
  flow.serviceState(State::Opening);
  flow.serviceState(State::Running);
  flow.apply(true, u"A"_s, true);
  EXPECT_CALLS(rec);
  QVERIFY(!flow.waiting());
}

void TestSyncFlow::askedAtStart_data() {
  QTest::addColumn<bool>("keyringAnswers");
  QTest::newRow("kept in the keyring") << true;
  QTest::newRow("no keyring: asked at each start") << false;
}

void TestSyncFlow::askedAtStart() {
  QFETCH(bool, keyringAnswers);
  Recorder rec;
  rec.keyringAnswers = keyringAnswers;
  SyncFlow flow(rec.hooks());
  LogCapture log;
  flow.apply(true, u"A"_s, true);
  EXPECT_CALLS(rec, u"load A"_s, u"ask A"_s);
  rec.answer("typed");
  EXPECT_CALLS(rec, u"start A typed"_s);
  // Kept only once the folder has taken it.
  flow.serviceState(State::Opening);
  EXPECT_CALLS(rec);
  flow.serviceState(State::Running);
  EXPECT_CALLS(rec, u"store A typed"_s);
  QTRY_COMPARE(flow.kept(), keyringAnswers);
  QCOMPARE(
      log.text().contains(u"vellumbox: sync: no keyring took the passphrase: it is asked at each start"_s),
      !keyringAnswers);
}

void TestSyncFlow::refusedAskedAgain_data() {
  QTest::addColumn<bool>("fromKeyring");
  QTest::newRow("typed in the dialog") << false;
  QTest::newRow("the keyring's, from before") << true;
}

void TestSyncFlow::refusedAskedAgain() {
  QFETCH(bool, fromKeyring);
  Recorder rec;
  if (fromKeyring) rec.keyring.insert(u"A"_s, "old");
  SyncFlow flow(rec.hooks());
  flow.apply(true, u"A"_s, true);
  if (fromKeyring) {
    EXPECT_CALLS(rec, u"load A"_s, u"start A old"_s);
  } else {
    EXPECT_CALLS(rec, u"load A"_s, u"ask A"_s);
    rec.answer("first");
    EXPECT_CALLS(rec, u"start A first"_s);
  }
  flow.serviceState(State::WrongPassphrase);
  EXPECT_CALLS(rec, u"ask A wrong"_s);
  QVERIFY(!flow.kept());
  rec.answer("second");
  EXPECT_CALLS(rec, u"start A second"_s);
  flow.serviceState(State::Running);
  // The refused one is never stored; the taken one replaces the keyring's.
  EXPECT_CALLS(rec, u"store A second"_s);
  QTRY_VERIFY(flow.kept());
}

void TestSyncFlow::cancelLeavesItOff() {
  Recorder rec;
  SyncFlow flow(rec.hooks());
  LogCapture log;
  flow.apply(true, u"A"_s, true);
  EXPECT_CALLS(rec, u"load A"_s, u"ask A"_s);
  rec.answer(std::nullopt);
  EXPECT_CALLS(rec, u"stop"_s);
  QVERIFY(flow.waiting());
  QVERIFY(log.text().contains(u"vellumbox: sync: no passphrase given: sync is off until the next start"_s));
  // Not asked again in this run, but the page can still give it.
  flow.serviceState(State::Off);
  EXPECT_CALLS(rec);
  flow.usePassphrase("from the page");
  EXPECT_CALLS(rec, u"start A from the page"_s);
  QVERIFY(!flow.waiting());
}

void TestSyncFlow::fromThePage() {
  Recorder rec;
  SyncFlow flow(rec.hooks());
  QSignalSpy changed(&flow, &SyncFlow::changed);
  // Switched on in the page: no dialog over it, the page's field asks.
  flow.apply(true, u"A"_s, false);
  EXPECT_CALLS(rec, u"load A"_s);
  QVERIFY(flow.waiting());
  QVERIFY(!changed.isEmpty());
  flow.usePassphrase("wrong one");
  EXPECT_CALLS(rec, u"start A wrong one"_s);
  flow.serviceState(State::WrongPassphrase);
  EXPECT_CALLS(rec);
  QVERIFY(flow.waiting());
  flow.usePassphrase("right one");
  EXPECT_CALLS(rec, u"start A right one"_s);
  flow.serviceState(State::Running);
  EXPECT_CALLS(rec, u"store A right one"_s);
  QTRY_VERIFY(flow.kept());
  QVERIFY(!flow.waiting());
}

void TestSyncFlow::switchedOffOrMoved() {
  Recorder rec;
  QSemaphore gate;
  rec.loadGate = &gate;
  rec.keyring.insert(u"slow"_s, "slow's");
  rec.keyring.insert(u"B"_s, "B's");
  SyncFlow flow(rec.hooks());
  // The keyring answers for the first folder only after the second is chosen; the first
  // stops at once.
  flow.apply(true, u"slow"_s, true);
  flow.apply(true, u"B"_s, true);
  EXPECT_CALLS(rec, u"stop"_s, u"load B"_s, u"start B B's"_s);
  gate.release();
  EXPECT_CALLS(rec, u"load slow"_s);
  // Off: stopped once; off again, or without a folder, stops nothing more.
  flow.apply(false, u"B"_s, true);
  flow.apply(false, u"B"_s, true);
  flow.apply(true, QString(), true);
  EXPECT_CALLS(rec, u"stop"_s);
  // A dialog still open for a folder no longer chosen answers into nothing.
  flow.apply(true, u"C"_s, true);
  EXPECT_CALLS(rec, u"load C"_s, u"ask C"_s);
  flow.apply(false, u"C"_s, true);
  EXPECT_CALLS(rec, u"stop"_s);
  rec.answer("late");
  EXPECT_CALLS(rec);
}

QTEST_GUILESS_MAIN(TestSyncFlow)
#include "test_syncflow.moc"
