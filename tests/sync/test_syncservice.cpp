// The sync service between real stores: two devices, each with its own data folder and
// store, sharing one plain folder (copied by hand where a sync engine would copy it).

#include "app/sync/syncservice.h"
#include "support/logcapture.h"
#include "support/textitem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kPass = QByteArrayLiteral("correct horse");
// Argon2id at its floor: the tests are about the wiring, not the cost.
const KdfCost kCheap{1, 64 * 1024};

// One machine: a data folder, its store and settings, and its service.
struct Device {
  QTemporaryDir data;
  StorePtr store;
  SettingsStorePtr settings;
  std::unique_ptr<SyncService> sync;

  Device() {
    store = Store::OpenStore(data.filePath(QStringLiteral("history"))).value();
    settings = SettingsStore::OpenSettings(data.filePath(QStringLiteral("settings.json")));
    sync = std::make_unique<SyncService>(store, settings, data.path());
    sync->setKdfCost(kCheap);
  }
  SyncStatus::State state() const { return sync->status().state; }
};

}  // namespace

class TestSyncService : public QObject {
  Q_OBJECT
private slots:
  void opensCreatesAndJoins() {
    QTemporaryDir folder;
    Device a, b;
    a.sync->start(folder.path(), kPass);
    QCOMPARE(a.state(), SyncStatus::State::Opening);
    QTRY_COMPARE(a.state(), SyncStatus::State::Running);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("folder.json"))));

    LogCapture log;
    b.sync->start(folder.path(), kPass);
    QTRY_COMPARE(b.state(), SyncStatus::State::Running);
    QVERIFY2(log.peek().contains(QStringLiteral("vellumbox: sync: ") + folder.path() + QStringLiteral(": joining the history there")),
             qPrintable(log.peek()));
    // The id is the data folder's: a restart is the same device.
    QFile idFile(b.data.filePath(QStringLiteral("sync-device")));
    QVERIFY(idFile.open(QIODevice::ReadOnly));
    const QString id = QString::fromLatin1(idFile.readAll().trimmed());
    b.sync->stop();
    QCOMPARE(b.state(), SyncStatus::State::Off);
    b.sync->start(folder.path(), kPass);
    QTRY_COMPARE(b.state(), SyncStatus::State::Running);
    QVERIFY(QDir(folder.filePath(QStringLiteral("devices"))).exists(id));
  }

  void refusals_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("state");
    QTest::newRow("wrong passphrase") << "wrong" << int(SyncStatus::State::WrongPassphrase);
    QTest::newRow("another program's folder.json") << "foreign" << int(SyncStatus::State::Failed);
    QTest::newRow("no such folder") << "missing" << int(SyncStatus::State::Failed);
  }
  void refusals() {
    QFETCH(QString, setup);
    QFETCH(int, state);
    QTemporaryDir folder;
    QString path = folder.path();
    if (setup == u"wrong") {
      Device first;
      first.sync->start(path, QByteArrayLiteral("another passphrase"));
      QTRY_COMPARE(first.state(), SyncStatus::State::Running);
    } else if (setup == u"foreign") {
      QFile f(folder.filePath(QStringLiteral("folder.json")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(R"({"version": 3, "files": []})");
    } else {
      path += QStringLiteral("/not-there");
    }
    Device b;
    LogCapture log;
    b.sync->start(path, kPass);
    QTRY_COMPARE(int(b.state()), state);
    QVERIFY(!b.sync->status().message.isEmpty());
    QVERIFY2(log.peek().contains(QStringLiteral("vellumbox: sync: ") + path), qPrintable(log.peek()));
  }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_syncservice.moc"
