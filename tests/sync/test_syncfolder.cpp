// The sealed folder on disk: what is written, what is read, and what is refused.

#include "support/logcapture.h"
#include "sync/folder.h"
#include "sync/merge.h"
#include "synctest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace synctest;

namespace {

const QByteArray kPass = QByteArrayLiteral("correct horse");
// Argon2id at its floor: the tests are about the format, not the cost.
const KdfCost kCheap{1, 64 * 1024};

// Opens the folder as one device would; several of these on one path stand for several machines.
// On failure it logs the reason and returns null, since the pointer alone cannot say why.
std::unique_ptr<SyncFolder> openAs(const QString& dir, const QString& device,
                                   const QByteArray& pass = kPass) {
  Result<std::unique_ptr<SyncFolder>> f = SyncFolder::open(dir, device, pass, kCheap);
  if (!f.ok()) qWarning("open failed: %s", qPrintable(f.error().message()));
  return f.ok() ? std::move(f).value() : nullptr;
}

// A file that cannot be opened reads as empty, the same as a file with nothing in it.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replaces the whole content. The file is closed on return, so the next reader sees all the bytes.
// A failed QVERIFY here marks the test as failed but leaves only this helper, not the test that
// called it.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// An add shows as "a:x"; an event without text, such as a delete, shows the first six characters
// of its hash instead.
QStringList textsOf(const QList<SyncEvent>& events) {
  QStringList out;
  for (const SyncEvent& e : events)
    out += e.device + QLatin1Char(':') + (e.text.isEmpty() ? e.hash.left(6) : e.text);
  return out;
}

// Events as a sorted list: a reader's order between files is its own.
QStringList sortedTexts(const QList<SyncEvent>& events) {
  QStringList out = textsOf(events);
  out.sort();
  return out;
}

}  // namespace

// Each test works in a temporary folder of its own and opens it under several device names. Damage
// is done by rewriting files directly, between one SyncFolder writing them and another reading
// them.
class TestSyncFolder : public QObject {
  Q_OBJECT
private slots:
  void eventsAndBlobsRoundTrip() {
    QTemporaryDir dir;
    auto a = openAs(dir.path(), QStringLiteral("a"));
    QVERIFY(a);
    // Five different operations, so that fields only some of them carry, such as the reach, are
    // written and read too.
    QList<SyncEvent> written =
        events({"a add x 10", "a use x 20", "a delete y 30 25", "a clear 40 35", "a pin x 41"});
    const QByteArray image = QByteArray(5000, 'p') + QByteArrayLiteral("\x89PNG");
    // The blob is stored first, because the event refers to it by the name putBlob returns.
    Result<QString> blob = a->putBlob(image);
    QVERIFY(blob.ok());
    written[0].blob = blob.value(), written[0].width = 3, written[0].height = 4;
    written[0].files = QStringList{QStringLiteral("/home/u/a.txt")};
    written[0].source = SourceApp{
        QStringLiteral("Editor"), QStringLiteral("org.editor"), QStringLiteral("/usr/bin/ed"), {}, {}};
    // append returns an error or nothing, so "not" means success. Two calls check that a second
    // append goes on where the first ended.
    QVERIFY(!a->append(written.mid(0, 2)));
    QVERIFY(!a->append(written.mid(2)));

    // Another machine, with the same passphrase, reads all of it.
    auto b = openAs(dir.path(), QStringLiteral("b"));
    QVERIFY(b);
    const FolderRead got = b->read();
    QVERIFY(got.refused.isEmpty());
    QCOMPARE(got.events, written);
    // Only a is listed: b has opened the folder but written no events.
    QCOMPARE(got.devices, QStringList{QStringLiteral("a")});
    Result<QByteArray> back = b->blob(blob.value());
    QVERIFY(back.ok());
    QCOMPARE(back.value(), image);
    // The same bytes get the same name again, so an image copied twice needs no second blob.
    QCOMPARE(a->putBlob(image).value(), blob.value());
  }

  void enginesFilesAndArrivingLinesAreSkipped() {
    QTemporaryDir dir;
    auto a = openAs(dir.path(), QStringLiteral("a"));
    QVERIFY(!a->append(events({"a add x 10", "a add y 20"})));
    const QString own = dir.filePath(QStringLiteral("devices/a/"));
    // The log with its two whole lines is kept, both as filling for the stray files and to find
    // where the third line starts.
    const QByteArray log = readAll(own + QStringLiteral("log-1.jsonl"));
    // What a sync engine leaves beside a file: its temporary copies and conflict copies.
    for (const char* name : {".syncthing.log-2.jsonl.tmp", "~syncthing~log-2.jsonl.tmp",
                             "log-1.sync-conflict-20260304-081502-ABCDEFG.jsonl", "log-1.jsonl.bak"})
      writeAll(own + QLatin1String(name), log + "garbage\n");
    // A line still arriving: the first half of a third one.
    QVERIFY(!a->append(events({"a add z 30"})));
    const QByteArray whole = readAll(own + QStringLiteral("log-1.jsonl"));
    // Keeps the two whole lines and half of the third. With 400 bytes before and 600 after the
    // append, the file would be cut at 500, in the middle of a line and without its newline.
    writeAll(own + QStringLiteral("log-1.jsonl"), whole.left(log.size() + (whole.size() - log.size()) / 2));

    // Capturing starts only now, so the text holds just what b's open and read say.
    LogCapture capture;
    auto b = openAs(dir.path(), QStringLiteral("b"));
    const FolderRead got = b->read();
    QCOMPARE(textsOf(got.events), (QStringList{"a:x", "a:y"}));
    QVERIFY(got.refused.isEmpty());
    // Stray files and an unfinished last line are ordinary while a folder is syncing, so they are
    // passed over without a warning.
    QCOMPARE(capture.text(), QString());
  }

  void ownCutLineIsDroppedAtOpen() {
    QTemporaryDir dir;
    {
      // The inner scope closes the device before its log is altered; the repair has to come from
      // the next open.
      auto a = openAs(dir.path(), QStringLiteral("a"));
      QVERIFY(!a->append(events({"a add x 10"})));
    }
    const QString path = dir.filePath(QStringLiteral("devices/a/log-1.jsonl"));
    writeAll(path, readAll(path) + "AAAA");  // a crash mid-write
    auto a = openAs(dir.path(), QStringLiteral("a"));
    // Without the repair this line would be written straight after the leftover characters, and
    // the two together would be one bad line.
    QVERIFY(!a->append(events({"a add y 20"})));
    const FolderRead got = a->read();
    QVERIFY(got.refused.isEmpty());
    QCOMPARE(textsOf(got.events), (QStringList{"a:x", "a:y"}));
  }

  void noSecondHistoryBeforeFolderJsonArrives() {
    QTemporaryDir dir;
    QVERIFY(!openAs(dir.path(), QStringLiteral("a"))->append(events({"a add x 10"})));
    // The device's log stays while folder.json is gone, as when an engine delivers the files in
    // another order.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("folder.json"))));
    LogCapture capture;
    Result<std::unique_ptr<SyncFolder>> b = SyncFolder::open(dir.path(), QStringLiteral("b"), kPass, kCheap);
    // A new folder.json here would begin another history under which a's existing log does not
    // open, so the open has to fail.
    QVERIFY(!b.ok());
    QVERIFY(capture.text().contains(QStringLiteral("folder.json is missing")));
    // The failed open must not leave a folder.json behind either, or it could stand in the way of
    // the real one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("folder.json"))));
  }

  void refusals_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("refused");  // the file refused, or the open's error
    // Each of these spoils a's log somewhere, and each time the whole log is refused, not just the
    // bad line.
    for (const char* d : {"changed byte", "line moved between files", "lines swapped in a file",
                          "cut inside the file", "folder from another history"})
      QTest::newRow(d) << d << "devices/a/log-1.jsonl";
    QTest::newRow("truncated blob") << "truncated blob"
                                    << "blobs/";
    QTest::newRow("wrong passphrase") << "wrong passphrase"
                                      << "wrong passphrase";
  }
  void refusals() {
    QFETCH(QString, damage);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    QString blobName;
    {
      // Both devices are closed again before any file is touched. b's log stays intact, to show
      // that one bad log does not take the others with it.
      auto a = openAs(dir.path(), QStringLiteral("a"));
      auto b = openAs(dir.path(), QStringLiteral("b"));
      QVERIFY(!a->append(events({"a add x 10", "a add y 20", "a add z 30"})));
      QVERIFY(!b->append(events({"b add v 10", "b add w 20"})));
      blobName = a->putBlob(QByteArray(3000, 'i')).value();
    }
    const QString aLog = dir.filePath(QStringLiteral("devices/a/log-1.jsonl"));
    // The log ends in a newline, so three events split into four parts, the last one empty;
    // joining them again restores the exact bytes.
    QList<QByteArray> lines = readAll(aLog).split('\n');
    const QByteArray bLine =
        readAll(dir.filePath(QStringLiteral("devices/b/log-1.jsonl"))).split('\n').first();
    QByteArray pass = kPass;
    if (damage == "changed byte") {
      // The replacement always differs from what was there, and it is still a letter, so the line
      // looks normal and only its contents are wrong.
      lines[1][20] = lines[1][20] == 'A' ? 'B' : 'A';
    } else if (damage == "line moved between files") {
      // b's line is good in b's log. Placed fourth, after a's own three, it must still be refused,
      // so a line has to belong to its file.
      lines.insert(3, bLine);
    } else if (damage == "lines swapped in a file") {
      // Both lines are unchanged and in their own file; only their places are wrong, so the order
      // has to be checked too.
      std::swap(lines[0], lines[1]);
    } else if (damage == "cut inside the file") {
      // Half a line is tolerated only at the end of a log, where it may still be arriving. Here
      // another line follows it.
      lines[1].chop(lines[1].size() / 2);
    } else if (damage == "folder from another history") {
      // Another folder, the same passphrase and device name: its files are not this one's.
      QTemporaryDir other;
      auto x = openAs(other.path(), QStringLiteral("a"));
      QVERIFY(!x->append(events({"a add q 10"})));
      lines = readAll(other.filePath(QStringLiteral("devices/a/log-1.jsonl"))).split('\n');
    } else if (damage == "truncated blob") {
      const QString path = dir.filePath(QStringLiteral("blobs/") + blobName);
      writeAll(path, readAll(path).left(1000));
    } else if (damage == "wrong passphrase") {
      // One space more at the end: the passphrase counts exactly as given, without trimming.
      pass = QByteArrayLiteral("correct horse ");
    }
    // In the cases that do not touch the log this writes back the same bytes.
    writeAll(aLog, lines.join('\n'));

    LogCapture capture;
    // Opened directly and not through openAs, because the error itself is compared below.
    Result<std::unique_ptr<SyncFolder>> c = SyncFolder::open(dir.path(), QStringLiteral("c"), pass, kCheap);
    if (damage == "wrong passphrase") {
      QVERIFY(!c.ok());
      QCOMPARE(c.error().message(), refused);
      QVERIFY(capture.text().contains(QStringLiteral("vellumbox: sync: ") + dir.path() +
                                      QStringLiteral(": wrong passphrase")));
      return;
    }
    QVERIFY(c.ok());
    if (damage == "truncated blob") {
      // The folder opens normally with a damaged blob; the damage shows only when that blob is
      // asked for.
      QVERIFY(!c.value()->blob(blobName).ok());
      QVERIFY(capture.text().contains(QStringLiteral("vellumbox: sync: blobs/") + blobName +
                                      QStringLiteral(": does not open")));
      return;
    }
    const FolderRead got = c.value()->read();
    // The log is named once and relative to the folder, however many of its lines are bad.
    QCOMPARE(got.refused, QStringList{refused});
    // Nothing of the refused file, all of the others'.
    QCOMPARE(textsOf(got.events), (QStringList{"b:v", "b:w"}));
    QVERIFY(
        capture.text().contains(QStringLiteral("vellumbox: sync: ") + refused + QStringLiteral(": line ")));
  }

  void nothingInTheClear() {
    QTemporaryDir dir;
    auto a = openAs(dir.path(), QStringLiteral("a"));
    const QByteArray image = QByteArrayLiteral("IMAGE-MARKER-") + QByteArray(2000, 'z');
    QList<SyncEvent> e = events({"a add hunter2-the-copied-text 10"});
    e[0].source = SourceApp{QStringLiteral("SpecialEditor"),
                            QStringLiteral("org.special.editor"),
                            QStringLiteral("/opt/special/bin"),
                            {},
                            {}};
    e[0].html = QStringLiteral("<b>bold-marker</b>");
    e[0].blob = a->putBlob(image).value();
    QVERIFY(!a->append(e));
    // One line is already more than 0, so compaction takes place and the files searched below
    // include a rewritten log.
    QVERIFY(a->compact(0).value());  // the compacted log too

    // Hashes are on the list as well: a plain hash would tell anyone who has the same text or
    // image that it is in the folder.
    const QList<QByteArray> secrets{"hunter2",
                                    "SpecialEditor",
                                    "org.special",
                                    "/opt/special",
                                    "bold-marker",
                                    "IMAGE-MARKER",
                                    e[0].hash.toLatin1(),
                                    QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()};
    int files = 0;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString path = it.next();
      // The path is searched along with the content, since a blob named by the plain hash of its
      // image would give it away too.
      const QByteArray bytes = readAll(path) + path.toUtf8();
      ++files;
      for (const QByteArray& s : secrets)
        QVERIFY2(!bytes.contains(s), qPrintable(path + QStringLiteral(" shows ") + s));
    }
    // The count keeps the loop from passing because it found no files, and shows that compaction
    // left one log, not two.
    QCOMPARE(files, 3);  // folder.json, the log, the blob
  }

  // Reading on from where the last read stopped takes what a whole read takes, whatever
  // happened to a log meanwhile, and nothing twice.
  void updateReadsOnlyWhatIsNew_data() {
    // The steps run in order, and after each one b's update is compared with a whole read, so a
    // row with two steps also checks the state in between.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("fromA");  // a's events after the steps
    QTest::newRow("appended") << QStringList{"append"} << QStringList{"a:x", "a:y", "a:u"};
    // x's add is dropped, but the delete stays, shown by its hash as it has no text: other devices
    // may still hold a use of x.
    QTest::newRow("compacted into log-2")
        << QStringList{"delete x", "compact"} << QStringList{"a:y", "a:" + hashFor("x").left(6)};
    // What b had already taken from the lost part has to go again, so y disappears.
    QTest::newRow("cut short") << QStringList{"cut"} << QStringList{"a:x"};
    // The same size, other lines: another run's log under the name.
    QTest::newRow("written anew") << QStringList{"anew"} << QStringList{"a:q", "a:w"};
    QTest::newRow("removed") << QStringList{"remove"} << QStringList{};
    QTest::newRow("a line arriving, then whole")
        << QStringList{"half", "append"} << QStringList{"a:x", "a:y", "a:u"};
    // Refused whole, earlier lines too, until it changes again.
    QTest::newRow("bad line") << QStringList{"garbage"} << QStringList{};
    QTest::newRow("bad line, then mended") << QStringList{"garbage", "mend"} << QStringList{"a:x", "a:y"};
  }
  void updateReadsOnlyWhatIsNew() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, fromA);
    QTemporaryDir dir;
    auto a = openAs(dir.path(), QStringLiteral("a"));
    auto b = openAs(dir.path(), QStringLiteral("b"));
    QVERIFY(!a->append(events({"a add x 10", "a add y 20"})));
    QVERIFY(!b->append(events({"b add v 5"})));
    // The first update has nothing to go on from, so it must take everything a whole read does.
    QCOMPARE(sortedTexts(b->update().events), sortedTexts(b->read().events));
    const QString aLog = dir.filePath(QStringLiteral("devices/a/log-1.jsonl"));
    const QByteArray good = readAll(aLog);

    LogCapture capture;
    for (const QString& step : std::as_const(steps)) {
      if (step == u"append") {
        QVERIFY(!a->append(events({"a add u 30"})));
      } else if (step == u"delete x") {
        QVERIFY(!a->append(events({"a delete x 30 10"})));
      } else if (step == u"compact") {
        QVERIFY(a->compact(1).value());
      } else if (step == u"cut") {
        // Up to and including the first newline, so exactly one whole line is left.
        writeAll(aLog, good.left(good.indexOf('\n') + 1));
      } else if (step == u"anew") {
        QVERIFY(QFile::remove(aLog));
        QVERIFY(!openAs(dir.path(), QStringLiteral("a"))->append(events({"a add q 10", "a add w 20"})));
        // Makes sure this row tests what it is meant to: with equal sizes, the size alone cannot
        // tell b that the log is another one.
        QCOMPARE(readAll(aLog).size(), good.size());
      } else if (step == u"remove") {
        QVERIFY(QFile::remove(aLog));
      } else if (step == u"half") {
        QVERIFY(!a->append(events({"a add u 30"})));
        const QByteArray whole = readAll(aLog);
        // Ten bytes of the third line have arrived: b must take x and y, and neither take nor
        // refuse the rest.
        writeAll(aLog, whole.left(good.size() + 10));
        QCOMPARE(sortedTexts(b->update().events), (QStringList{"a:x", "a:y", "b:v"}));
        writeAll(aLog, good);
        // Reopened so that a goes on from the file as it now is, with two lines; the append in the
        // next step then writes the third one whole.
        a = openAs(dir.path(), QStringLiteral("a"));
      } else if (step == u"garbage") {
        // The newline makes this a finished line, so it cannot pass for one still arriving, and
        // the log is refused.
        writeAll(aLog, good + "bm90IGEgbGluZQ==\n");
        QCOMPARE(b->update().refused, QStringList{"devices/a/log-1.jsonl"});
      } else if (step == u"mend") {
        writeAll(aLog, good);
      }
      // This device's own appends, taken as written.
      QVERIFY(!b->append(events({"b use v 40"})));
      const FolderRead got = b->update();
      const FolderRead whole = b->read();
      // Sorted, because update and read may order the events of different files differently.
      QCOMPARE(sortedTexts(got.events), sortedTexts(whole.events));
      // After the garbage step the log has not changed since the update just above, yet it must
      // still be reported as refused.
      QCOMPARE(got.refused, whole.refused);
      QCOMPARE(got.devices, whole.devices);
    }
    QStringList fromAGot;
    // known() is asked last and must hold what all the updates together have led to.
    for (const QString& t : sortedTexts(b->known().events))
      if (t.startsWith(u"a:")) fromAGot += t;
    fromA.sort();
    QCOMPARE(fromAGot, fromA);
    // A refused log is said so once per change, beside the whole reads' own lines.
    const qsizetype garbage = steps.count(QStringLiteral("garbage"));
    // Two lines per garbage step: one from the first update that meets the bad log, one from the
    // whole read. The second update finds the log unchanged and adds none.
    QCOMPARE(capture.text().count(QStringLiteral("file skipped")), 2 * garbage);
  }

  void compactionKeepsTheHistory() {
    QTemporaryDir dir;
    auto a = openAs(dir.path(), QStringLiteral("a"));
    auto b = openAs(dir.path(), QStringLiteral("b"));
    QVERIFY(!b->append(events({"b add v 5", "b add w 6"})));
    QList<SyncEvent> mine;
    // Forty adds of only five texts, stamped 10 to 49, so all but the last add of each text are
    // superseded.
    for (int i = 0; i < 40; ++i)
      mine += synctest::event(QStringLiteral("a add t%1 %2").arg(i % 5).arg(10 + i));
    // The delete takes b's v, used at 5. The clear's reach of 12 takes w at 6 but none of the five
    // texts, whose last adds are at 45 to 49. Both must keep working on b's events after
    // compaction.
    mine += events({"a delete v 100 5", "a pin t1 101", "a clear 102 12"});
    QVERIFY(!a->append(mine));
    const SyncHistory before = mergeHistory({}, QStringLiteral("a"), a->read().events);

    // The argument is the number of lines a log may have before it is worth compacting: 43 lines
    // are under 100, so nothing is done, but over 10.
    QCOMPARE(a->compact(100).value(), false);
    QCOMPARE(a->compact(10).value(), true);
    // The new log gets the next number and the old one is removed, so the same events are not kept
    // twice.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("devices/a"))).entryList(QDir::Files),
             QStringList{"log-2.jsonl"});
    QVERIFY(a->ownLines() < 12);
    // Read through b, so the result comes from the files and not from anything a still holds in
    // memory.
    QCOMPARE(mergeHistory({}, QStringLiteral("a"), b->read().events), before);

    // Reopened, the device goes on in the new log.
    a = openAs(dir.path(), QStringLiteral("a"));
    // The open has to find the log in use by itself; starting again at log-1 would split the
    // device's events over two logs.
    QCOMPARE(a->logPath(), QStringLiteral("devices/a/log-2.jsonl"));
    QVERIFY(!a->append(events({"a add n 200"})));
    const FolderRead got = b->read();
    QVERIFY(got.refused.isEmpty());
    // Stamped 200, n is newer than everything else and so comes first among the unpinned items.
    QCOMPARE(mergeHistory({}, QStringLiteral("a"), got.events).items.first().text, QStringLiteral("n"));
  }
};

QTEST_GUILESS_MAIN(TestSyncFolder)
#include "test_syncfolder.moc"
