// The sync service between real stores: two devices, each with its own data folder and
// store, sharing one plain folder (copied by hand where a sync engine would copy it).

#include "app/sync/syncpending.h"
#include "app/sync/syncservice.h"
#include "core/files.h"
#include "support/logcapture.h"
#include "support/textitem.h"
#include "sync/folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

const QByteArray kPass = QByteArrayLiteral("correct horse");
// Argon2id at its floor: the tests are about the wiring, not the cost.
const KdfCost kCheap{1, 64 * 1024};
// A change of another device reaches the store within this, well before the periodic look.
constexpr int kSoon = 1000;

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

  void start(const QString& folder) {
    sync->start(folder, kPass);
    QTRY_COMPARE(state(), SyncStatus::State::Running);
  }
  // Stops and opens the store again from its files, as a new run of the program would.
  void restart(const QString& folder) {
    sync->stop();
    sync.reset();
    store->Close();
    store.reset();
    store = Store::OpenStore(data.filePath(QStringLiteral("history"))).value();
    sync = std::make_unique<SyncService>(store, settings, data.path());
    sync->setKdfCost(kCheap);
    start(folder);
  }
  QString id() const {
    QFile f(data.filePath(QStringLiteral("sync-device")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
  }
  // The history as shown: "*" before a pinned text.
  QStringList shown() const {
    QStringList out;
    for (const ItemPtr& item : store->Search({}))
      out += (item->Pinned ? QStringLiteral("*") : QString()) +
             (item->Kind == kind::Image ? QStringLiteral("[image]") : QString(item->Text));
    return out;
  }
  ItemPtr find(const QString& text) const {
    for (const ItemPtr& item : store->Search({}))
      if (item->Text == text) return item;
    return nullptr;
  }
  Item add(const QString& text) {
    Item item = textItem(text);
    if (Error e = store->Add(item)) qFatal("add: %s", qPrintable(e.message()));
    return item;
  }
};

// Every event in the folder, by a reader that writes nothing of its own.
QList<SyncEvent> eventsIn(const QString& folder) {
  QTemporaryDir copy;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    const QString to = copy.filePath(QDir(folder).relativeFilePath(path));
    QDir().mkpath(QFileInfo(to).path());
    QFile::copy(path, to);
  }
  Result<std::unique_ptr<SyncFolder>> f =
      SyncFolder::open(copy.path(), QStringLiteral("reader"), kPass, kCheap);
  return f.ok() ? f.value()->read().events : QList<SyncEvent>();
}

QStringList eventWords(const QList<SyncEvent>& events, const QString& device) {
  static const char* ops[] = {"add", "use", "delete", "clear", "pin", "unpin"};
  QStringList out;
  for (const SyncEvent& e : events)
    if (e.device == device)
      out += QString::fromLatin1(ops[int(e.op)]) + (e.text.isEmpty() ? QString() : u' ' + e.text);
  return out;
}

// What a sync engine does between two machines: every file of one folder that the other
// lacks or holds an older copy of, copied over (folder.json, the logs, the blobs).
void syncFolders(const QString& from, const QString& to) {
  for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    const QString rel = QDir(from).relativeFilePath(path);
    const QString target = QDir(to).filePath(rel);
    const QFileInfo there(target);
    if (there.exists() && there.size() >= QFileInfo(path).size()) continue;
    QDir().mkpath(QFileInfo(target).path());
    const QByteArray bytes = files::readFile(path).value();
    // In the engine's way: a temporary file renamed into place.
    QVERIFY(!files::replaceFile(target, QFileInfo(target).path() + QStringLiteral("/.syncthing.tmp"), bytes));
  }
}

// Makes path a file this process cannot write to (by its permissions, or, for root, by the
// immutable flag), or writable again; whether it now is as asked.
bool setWritable(const QString& path, bool writable) {
  const auto canWrite = [&] { return QFile(path).open(QIODevice::WriteOnly | QIODevice::Append); };
  if (writable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
  QFile::setPermissions(path, writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
  if (!writable && canWrite()) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
  return canWrite() == writable;
}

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
    QVERIFY2(log.peek().contains(QStringLiteral("vellumbox: sync: ") + folder.path() +
                                 QStringLiteral(": joining the history there")),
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
      first.add(QStringLiteral("under the other passphrase"));
      first.sync->start(path, QByteArrayLiteral("another passphrase"));
      QTRY_COMPARE(first.state(), SyncStatus::State::Running);
      first.sync->stop();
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
    QCOMPARE(b.shown(), QStringList());
    QVERIFY(!QFile::exists(b.data.filePath(QStringLiteral("history/items.json"))));
  }

  // Over one folder: each change on one device reaches the other's store, and nothing
  // that came from the other is written again as this device's.
  void changesReachTheOtherDevice() {
    QTemporaryDir folder;
    Device a, b;
    a.add(QStringLiteral("from before"));  // a history from before sharing joins it
    a.start(folder.path());
    b.start(folder.path());
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), QStringList{"from before"}, kSoon);

    const Item hello = a.add(QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), (QStringList{"hello", "from before"}), kSoon);
    QVERIFY(a.store->Pin(hello.ID));
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), (QStringList{"*hello", "from before"}), kSoon);
    b.store->Touch(b.find(QStringLiteral("from before"))->ID);
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), (QStringList{"*hello", "from before"}), kSoon);
    QTRY_VERIFY_WITH_TIMEOUT(
        a.find(QStringLiteral("from before"))->Created == b.find(QStringLiteral("from before"))->Created,
        kSoon);

    b.add(QStringLiteral("on b"));
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), (QStringList{"*hello", "on b", "from before"}), kSoon);
    // Deleted as the panel does, for undo: shared once given up, and not brought back
    // by a merge meanwhile.
    const ItemPtr taken = b.store->Take(b.find(QStringLiteral("on b"))->ID);
    const Item meanwhile = a.add(QStringLiteral("meanwhile"));
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), (QStringList{"*hello", "meanwhile", "from before"}), kSoon);
    QCOMPARE(a.shown(), (QStringList{"*hello", "meanwhile", "on b", "from before"}));
    b.store->Release({taken});
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), (QStringList{"*hello", "meanwhile", "from before"}), kSoon);
    QVERIFY(a.store->Delete(meanwhile.ID));
    b.store->Clear();
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), QStringList{"*hello"}, kSoon);
    QVERIFY(b.store->Unpin(b.find(QStringLiteral("hello"))->ID));
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), QStringList{"hello"}, kSoon);
    QCOMPARE(b.shown(), QStringList{"hello"});

    a.sync->stop();
    b.sync->stop();
    const QList<SyncEvent> events = eventsIn(folder.path());
    QCOMPARE(eventWords(events, a.id()),
             (QStringList{"add from before", "add hello", "pin", "add meanwhile", "delete"}));
    QCOMPARE(eventWords(events, b.id()), (QStringList{"use", "add on b", "delete", "clear", "unpin"}));
  }

  // Changes made while sync is configured but off (stopped, or a start refused) reach the
  // folder at the next start: a delete stays deleted everywhere; what expiry (or the limit)
  // pruned is not a delete, and comes back from the folder.
  void changesWhileOffAreKept_data() {
    QTest::addColumn<QString>("off");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");  // on a once changed, and on both after its restart
    QTest::addColumn<QStringList>("after");
    const QStringList all{"*p", "y", "x"};
    QTest::newRow("deleted") << "stopped"
                             << "delete x" << QStringList{"*p", "y"} << QStringList{"*p", "y"};
    QTest::newRow("deleted while the passphrase was wrong")
        << "refused"
        << "delete x" << QStringList{"*p", "y"} << QStringList{"*p", "y"};
    // Before or after the run took the journal, whichever came first.
    QTest::newRow("deleted while starting") << "starting"
                                            << "delete x" << QStringList{"*p", "y"} << QStringList{"*p", "y"};
    QTest::newRow("cleared") << "stopped"
                             << "clear" << QStringList{"*p"} << QStringList{"*p"};
    QTest::newRow("unpinned") << "stopped"
                              << "unpin p" << QStringList{"p", "y", "x"} << QStringList{"p", "y", "x"};
    QTest::newRow("unpinned, pinned again")
        << "stopped"
        << "unpin p, pin p" << QStringList{"*p", "y", "x"} << QStringList{"*p", "y", "x"};
    QTest::newRow("used") << "stopped"
                          << "use x" << QStringList{"*p", "x", "y"} << QStringList{"*p", "x", "y"};
    QTest::newRow("deleted, then copied again")
        << "stopped"
        << "delete x, add x" << QStringList{"*p", "x", "y"} << QStringList{"*p", "x", "y"};
    QTest::newRow("pruned by expiry") << "stopped"
                                      << "expire" << QStringList{"*p", "y"} << all;
  }
  void changesWhileOffAreKept() {
    QFETCH(QString, off);
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    Device a, b;
    a.settings->Update([&](Settings& s) { s.SyncFolder = folder.path(); });
    a.start(folder.path());
    b.start(folder.path());
    Item x = textItem(QStringLiteral("x"));
    x.Created = Timestamp::now().plusSeconds(-3 * 86400);
    QVERIFY(!b.store->Add(x));
    b.add(QStringLiteral("y"));
    QVERIFY(b.store->Pin(b.add(QStringLiteral("p")).ID));
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), (QStringList{"*p", "y", "x"}), kSoon);

    if (off == u"stopped") {
      a.sync->stop();
    } else if (off == u"starting") {
      a.sync->stop();
      a.sync->start(folder.path(), kPass);
    } else {
      a.sync->start(folder.path(), QByteArrayLiteral("not the passphrase"));
      QTRY_COMPARE(a.state(), SyncStatus::State::WrongPassphrase);
    }
    const auto id = [&](const char* text) { return a.find(QLatin1String(text))->ID; };
    if (change == u"delete x") {
      QVERIFY(a.store->Delete(id("x")));
    } else if (change == u"clear") {
      a.store->Clear();
    } else if (change == u"unpin p") {
      QVERIFY(a.store->Unpin(id("p")));
    } else if (change == u"unpin p, pin p") {
      QVERIFY(a.store->Unpin(id("p")));
      QVERIFY(a.store->Pin(id("p")));
    } else if (change == u"use x") {
      a.store->Touch(id("x"));
    } else if (change == u"delete x, add x") {
      QVERIFY(a.store->Delete(id("x")));
      a.add(QStringLiteral("x"));
    } else if (change == u"expire") {
      a.store->SetExpireDays(2);
    }
    QCOMPARE(a.shown(), shown);
    QTest::qWait(50);
    a.restart(folder.path());
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), after, kSoon);
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), after, kSoon);
    QVERIFY(!QFile::exists(a.data.filePath(QStringLiteral("sync-pending.jsonl"))));
    // Once in the folder, not written again at the next start.
    a.sync->stop();
    const qsizetype lines = eventsIn(folder.path()).size();
    a.restart(folder.path());
    QCOMPARE(a.shown(), after);
    a.sync->stop();
    QCOMPARE(eventsIn(folder.path()).size(), lines);
  }

  // The changes kept while off are for the folder they were made against: another folder
  // does not take them, and a line cut short by a crash costs only itself.
  void changesKeptAreForTheirFolder() {
    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("sync-pending.jsonl"));
    SyncEvent del;
    del.op = SyncEvent::Op::Delete;
    del.hash = hashOf(kind::Text, "x");
    del.at = Timestamp::now();
    del.upTo = del.at.plusSeconds(-5);
    SyncEvent clear = del;
    clear.op = SyncEvent::Op::Clear;
    clear.hash.clear();
    QVERIFY(!syncpending::append(data.path(), QStringLiteral("/sync/a/"), {del}));
    QVERIFY(!syncpending::append(data.path(), QStringLiteral("/sync/a"), {clear}));
    const QByteArray whole = files::readFile(path).value();
    QVERIFY(!files::writeFile(path, whole + whole.mid(whole.indexOf('\n') + 1, 20)));
    QVERIFY(!syncpending::append(data.path(), QStringLiteral("/sync/a"), {del}));
    SyncEvent mine = del, mineClear = clear;
    mine.device = mineClear.device = QStringLiteral("d");
    QCOMPARE(syncpending::load(data.path(), QStringLiteral("/sync/a"), QStringLiteral("d")),
             (QList<SyncEvent>{mine, mineClear, mine}));

    LogCapture log;
    QCOMPARE(syncpending::load(data.path(), QStringLiteral("/sync/b"), QStringLiteral("d")),
             QList<SyncEvent>{});
    QVERIFY2(log.peek().contains(QStringLiteral("vellumbox: sync: ") + path +
                                 QStringLiteral(": kept for another folder; dropped")),
             qPrintable(log.peek()));
    // Kept for another folder: replaced, not added to.
    QVERIFY(!syncpending::append(data.path(), QStringLiteral("/sync/b"), {del}));
    QCOMPARE(syncpending::load(data.path(), QStringLiteral("/sync/a"), QStringLiteral("d")),
             QList<SyncEvent>{});
    QCOMPARE(syncpending::load(data.path(), QStringLiteral("/sync/b"), QStringLiteral("d")).size(), 1);
  }

  void statusNamesTheDevices() {
    QTemporaryDir folder;
    Device a, b;
    a.start(folder.path());
    a.add(QStringLiteral("x"));
    b.start(folder.path());
    QTRY_COMPARE(b.sync->status().devices.size(), 2);
    const QList<SyncDevice> devices = b.sync->status().devices;
    for (const SyncDevice& d : devices) {
      QCOMPARE(d.self, d.id == b.id());
      QCOMPARE(d.name, QSysInfo::machineHostName());
      QVERIFY(d.id == a.id() || d.id == b.id());
    }
    const SyncDevice& fromA = devices[0].id == a.id() ? devices[0] : devices[1];
    QVERIFY(fromA.lastWrite.isValid());
    QVERIFY(qAbs(fromA.lastWrite.secsTo(QDateTime::currentDateTimeUtc())) < 60);
  }

  // Two machines apart for a while, both copying, then in step again: one history on both.
  void partitionedCopiesMerge() {
    QTemporaryDir fa, fb;
    Device a, b;
    a.start(fa.path());
    syncFolders(fa.path(), fb.path());
    b.start(fb.path());
    a.add(QStringLiteral("a1"));
    b.add(QStringLiteral("both"));
    b.add(QStringLiteral("b1"));
    QTest::qWait(20);
    a.add(QStringLiteral("both"));
    a.add(QStringLiteral("a2"));
    QTest::qWait(300);  // appended on each side
    syncFolders(fa.path(), fb.path());
    syncFolders(fb.path(), fa.path());
    const QStringList expected{"a2", "both", "b1", "a1"};
    QTRY_COMPARE(a.shown(), expected);
    QTRY_COMPARE(b.shown(), expected);

    // Either restarted, from its own files and the folder: the same one history, and
    // nothing written again.
    const qsizetype lines = eventsIn(fa.path()).size();
    a.restart(fa.path());
    b.restart(fb.path());
    QCOMPARE(a.shown(), expected);
    QCOMPARE(b.shown(), expected);
    a.sync->stop();
    QCOMPARE(eventsIn(fa.path()).size(), lines);
  }

  // A long log is rewritten as its live state, once: the history stays whole on both.
  void longLogIsCompacted() {
    QTemporaryDir folder;
    Device a, b;
    for (Device* d : {&a, &b}) {
      d->settings->Update([](Settings& s) { s.MaxItems = 10; });
      d->store->SetLimit(10);
    }
    a.start(folder.path());
    b.start(folder.path());
    const QDir own(folder.filePath(QStringLiteral("devices/") + a.id()));
    for (int i = 0; i < 2100; ++i) a.add(QStringLiteral("copy %1").arg(i));
    QTRY_VERIFY(own.exists(QStringLiteral("log-2.jsonl")));
    QVERIFY(!own.exists(QStringLiteral("log-1.jsonl")));
    a.add(QStringLiteral("after"));
    QTRY_COMPARE(b.shown().value(0), QStringLiteral("after"));
    QCOMPARE(b.shown(), a.shown());
    QCOMPARE(b.shown().size(), 10);
    QVERIFY(!own.exists(QStringLiteral("log-3.jsonl")));
  }

  // Secrets and excluded applications stay on the machine they were copied on.
  void privateCopiesStayHere() {
    QTemporaryDir folder;
    Device a, b;
    a.settings->Update([](Settings& s) {
      s.ExcludedApps = {{QStringLiteral("Vault"), QStringLiteral("vault"), {}}};
    });
    a.start(folder.path());
    b.start(folder.path());
    Item secret = textItem(QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"));
    secret.Secret = QStringLiteral("github");
    QVERIFY(!a.store->Add(secret));
    Item vault = textItem(QStringLiteral("from the vault"));
    vault.Source = {QStringLiteral("Vault"), QStringLiteral("vault"), {}, {}, {}};
    QVERIFY(!a.store->Add(vault));
    QVERIFY(a.store->Pin(vault.ID));
    a.store->Touch(secret.ID);
    a.add(QStringLiteral("plain"));
    QTRY_COMPARE(b.shown(), QStringList{"plain"});
    QTest::qWait(300);
    QCOMPARE(b.shown(), QStringList{"plain"});
    a.sync->stop();
    QCOMPARE(eventWords(eventsIn(folder.path()), a.id()), QStringList{"add plain"});
    QCOMPARE(a.store->Len(), 3);
  }

  // A log that cannot be written to: said so, the change kept here (not undone by the
  // older events) and written once it can be.
  void unwritableLogKeepsTheChange() {
    QTemporaryDir folder;
    Device a, b;
    a.start(folder.path());
    b.start(folder.path());
    b.add(QStringLiteral("x"));
    QTRY_COMPARE(a.shown(), QStringList{"x"});
    const QString log = folder.filePath(QStringLiteral("devices/%1/log-1.jsonl").arg(a.id()));
    QVERIFY(!QFile::exists(log));
    QVERIFY(QDir().mkdir(log));
    LogCapture capture;
    QVERIFY(a.store->Delete(a.find(QStringLiteral("x"))->ID));
    QTRY_COMPARE(a.state(), SyncStatus::State::Failed);
    QVERIFY(!a.sync->status().message.isEmpty());
    QTest::qWait(200);
    QCOMPARE(a.shown(), QStringList());
    QCOMPARE(b.shown(), QStringList{"x"});
    QVERIFY2(capture.peek().contains(QStringLiteral("vellumbox: sync: ")), qPrintable(capture.peek()));

    QVERIFY(QDir().rmdir(log));
    a.add(QStringLiteral("y"));
    QTRY_COMPARE(a.state(), SyncStatus::State::Running);
    QTRY_COMPARE(b.shown(), QStringList{"y"});
  }

  // The history a device brings along, refused by the folder as it starts: the state says
  // so and stays so, the folder is followed all the same, and the history goes with the
  // first append it takes.
  void unwritableLogAtTheStart() {
    QTemporaryDir folder;
    Device a, b;
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    QVERIFY(!files::writeFile(a.data.filePath(QStringLiteral("sync-device")), id.toLatin1() + '\n'));
    // There when b opens the folder, so that b watches it from the start.
    b.start(folder.path());
    b.sync->stop();
    const QString log = folder.filePath(QStringLiteral("devices/%1/log-1.jsonl").arg(id));
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    QVERIFY(!files::writeFile(log, {}));
    const auto writableAgain = qScopeGuard([&] { setWritable(log, true); });
    if (!setWritable(log, false)) QSKIP("no way here to keep this process from writing a file");
    b.start(folder.path());
    a.add(QStringLiteral("brought"));
    LogCapture capture;
    a.sync->start(folder.path(), kPass);
    QTRY_COMPARE(a.state(), SyncStatus::State::Failed);
    QVERIFY(!a.sync->status().message.isEmpty());
    QTest::qWait(200);
    QCOMPARE(a.state(), SyncStatus::State::Failed);

    b.add(QStringLiteral("theirs"));
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), (QStringList{"theirs", "brought"}), kSoon);
    QVERIFY(setWritable(log, true));
    a.add(QStringLiteral("later"));
    QTRY_COMPARE(a.state(), SyncStatus::State::Running);
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), (QStringList{"later", "theirs", "brought"}), kSoon);
  }

  // A folder that takes no write at the start: the run stays watching and mends itself once
  // it does, and the changes made while away wait in the data folder until then.
  void unwritableAtStartMendsItself() {
#ifdef Q_OS_UNIX
    QTemporaryDir folder;
    Device a, b;
    a.settings->Update([&](Settings& s) { s.SyncFolder = folder.path(); });
    a.start(folder.path());
    b.start(folder.path());
    b.add(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(a.shown(), QStringList{"x"}, kSoon);
    a.sync->stop();
    QVERIFY(a.store->Delete(a.find(QStringLiteral("x"))->ID));
    const QString pending = a.data.filePath(QStringLiteral("sync-pending.jsonl"));
    QTRY_VERIFY(QFile::exists(pending));

    // No file of this process grows while the run opens (a full disk, as far as it can tell).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit none = was;
    none.rlim_cur = 0;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
    a.sync->start(folder.path(), kPass);
    QTRY_COMPARE(a.state(), SyncStatus::State::Failed);
    QTest::qWait(200);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &was), 0);
    QCOMPARE(a.state(), SyncStatus::State::Failed);
    QVERIFY(QFile::exists(pending));
    QCOMPARE(b.shown(), QStringList{"x"});

    // The periodic look tries again.
    QTRY_COMPARE_WITH_TIMEOUT(a.state(), SyncStatus::State::Running, 8000);
    QTRY_COMPARE_WITH_TIMEOUT(b.shown(), QStringList{}, kSoon);
    QVERIFY(!QFile::exists(pending));
#else
    QSKIP("a file size limit is how the test makes the folder refuse writes");
#endif
  }

  void imagesGoThroughBlobs() {
    QTemporaryDir folder;
    Device a, b;
    a.start(folder.path());
    b.start(folder.path());
    QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\n") + QByteArray(3000, 'i');
    Item image = textItem({});
    image.Kind = kind::Image;
    image.Text = QString();
    image.Width = 4;
    image.Height = 3;
    image.Hash = hashOf(kind::Image, png);
    QVERIFY(!a.store->Add(image, png));
    QTRY_COMPARE(b.shown(), QStringList{"[image]"});
    const ItemPtr got = b.store->Search({}).first();
    QCOMPARE(files::readFile(b.store->imagePath(*got)).value(), png);
    QCOMPARE(got->Width, 4);
    // Nothing of it in the clear.
    for (QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      QVERIFY(!files::readFile(it.next()).value().contains(QByteArray(64, 'i')));
  }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_syncservice.moc"
