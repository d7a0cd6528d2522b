#include "core/files.h"
#include "core/historyread.h"
#include "core/itemsjson.h"
#include "core/search.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace storetest;

namespace {

// Inodes and POSIX modes exist only outside Windows; there the folder's ACL decides.
#ifndef _WIN32
// Identifies one version of a file: every save renames a new file into place.
ino_t inodeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

#endif

}  // namespace

class TestStoreFiles : public QObject {
  Q_OBJECT

  QTemporaryDir* m_dir = nullptr;
  QString index() const { return m_dir->filePath("items.json"); }

private slots:
  void init() { m_dir = new QTemporaryDir; }
  void cleanup() { delete m_dir; }

  // Three changes 100 ms apart: one save, about 400 ms after the third.
  void burstSavesOnce() {
#ifdef _WIN32
    QSKIP("saves are told apart by inode");
#else
    StorePtr store = open(m_dir->path());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!store->Add(textItem("a")));
    QThread::msleep(100);
    QVERIFY(!store->Add(textItem("b")));
    QThread::msleep(100);
    const qint64 third = timer.elapsed();
    QVERIFY(!store->Add(textItem("c")));
    // The save starts (its temporary file appears) after the quiet time and well before
    // the 2 s bound; it lands once its fsyncs are done, which on a loaded machine can take
    // a second, so it is watched long after.
    qint64 started = -1;
    const qint64 until = third + 3000;
    QList<qint64> saves;
    ino_t last = inodeOf(index());
    while (timer.elapsed() < until) {
      if (started < 0 && QFile::exists(index() + ".tmp")) started = timer.elapsed();
      if (const ino_t now = inodeOf(index()); now != last) {
        saves += timer.elapsed();
        last = now;
        if (started < 0) started = saves.last();
      }
      QThread::msleep(1);
    }
    QCOMPARE(saves.size(), 1);
    QVERIFY2(started - third >= 400, qPrintable(QString::number(started - third)));
    QVERIFY2(started - third < 1200, qPrintable(QString::number(started - third)));
    QCOMPARE(itemsjson::decode(readAll(index())).value().size(), 3);
    QVERIFY(!QFile::exists(index() + ".tmp"));
#endif
  }

  // A steady stream of changes, each within 400 ms of the last, still saves every 2 s.
  void streamSavesEveryTwoSeconds() {
#ifdef _WIN32
    QSKIP("saves are told apart by inode");
#else
    StorePtr store = open(m_dir->path());
    QElapsedTimer timer;
    timer.start();
    QList<qint64> saves;
    ino_t last = inodeOf(index());
    // Long enough for two bounded saves even when the machine's fsyncs are slow: each is
    // due 2 s after the oldest unsaved change and lands once it is on the disk.
    for (int i = 0; timer.elapsed() < 7000; ++i) {
      QVERIFY(!store->Add(textItem(QStringLiteral("copy %1").arg(i))));
      const qint64 until = timer.elapsed() + 55;
      while (timer.elapsed() < until) {
        if (const ino_t now = inodeOf(index()); now != last) {
          saves += timer.elapsed();
          last = now;
        }
        QThread::msleep(2);
      }
    }
    QVERIFY2(saves.size() >= 2, qPrintable(QString::number(saves.size())));
    QVERIFY2(saves[0] >= 1900 && saves[0] < 3500, qPrintable(QString::number(saves[0])));
    // A slow first save shortens the gap to the next, which is due 2 s after it began.
    QVERIFY2(saves[1] - saves[0] >= 1000 && saves[1] - saves[0] < 3500,
             qPrintable(QString::number(saves[1] - saves[0])));
#endif
  }

  // Changes that are not announced do not save either.
  void noChangeNoSave() {
    StorePtr store = open(m_dir->path());
    store->Touch("nope");
    QVERIFY(!store->Delete("nope"));
    store->Prune();
    store->SetLimit(500);
    QThread::msleep(600);
    QVERIFY(!QFile::exists(index()));
    store->Close();
    QVERIFY(!QFile::exists(index()));
  }

  // Close writes the pending save at once, byte for byte what the encoder makes, 0600.
  void closeWritesPending() {
    StorePtr store = open(m_dir->path());
    QVERIFY(!store->Add(textItem("a", "Ed")));
    store->Close();
    const QByteArray bytes = readAll(index());
    QCOMPARE(bytes, itemsjson::encode(store->Search({})));
#ifndef _WIN32
    QCOMPARE(QFile::permissions(index()) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Nothing pending any more: no second save.
    const ino_t before = inodeOf(index());
    store->Close();
    QThread::msleep(500);
    QCOMPARE(inodeOf(index()), before);
    // A change after Close saves as usual.
    QVERIFY(!store->Add(textItem("b")));
    QTRY_VERIFY_WITH_TIMEOUT(inodeOf(index()) != before, 3000);
#endif
  }

  void reopenRestoresHistory() {
    {
      StorePtr store = open(m_dir->path());
      const QByteArray png = testpng::make(2, 2);
      QVERIFY(!store->Add(imageItem(png), png));
      QVERIFY(!store->Add(textItem("Café", "Word")));
      store->Close();
    }
    StorePtr store = open(m_dir->path());
    const QList<ItemPtr> items = store->Search({});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->Text, "Café");
    QCOMPARE(items[1]->Kind, kind::Image);
    QVERIFY(QFile::exists(store->imagePath(items[1]->Image)));
    QVERIFY(QFile::exists(store->thumbPath(*items[1])));
    QCOMPARE(store->Search("cafe word").size(), 1);
  }

  // A long history is opened on several threads: each item keeps its place and its own
  // search text.
  void reopenLongHistory() {
    QList<ItemPtr> items;
    for (int k = 0; k < 700; ++k) {
      Item item = textItem(QStringLiteral("Entrée %1").arg(k), QStringLiteral("App %1").arg(k % 3));
      item.ID = QStringLiteral("id%1").arg(k);
      items += std::make_shared<const Item>(item);
    }
    QFile f(index());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(itemsjson::encode(items));
    f.close();
    StorePtr store = open(m_dir->path());
    const QList<ItemPtr> back = store->Search({});
    QCOMPARE(back.size(), 700);
    for (int k = 0; k < 700; ++k) {
      QCOMPARE(back[k]->ID, items[k]->ID);
      QCOMPARE(back[k]->search, searchKey(*items[k]));
    }
    QCOMPARE(store->Search(QStringLiteral("entree 699 app 0")).size(), 1);
  }

  // The history read ahead of opening it is taken when the file is as it was read, and read
  // again when another process saved, wrote or removed it meanwhile.
  void readAhead_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("unchanged") << "" << QStringList{"first"};
    QTest::newRow("saved over") << "saved" << QStringList{"second"};
    QTest::newRow("written in place") << "written" << QStringList{"written in place"};
    QTest::newRow("removed") << "removed" << QStringList{};
  }
  void readAhead() {
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, texts);
    auto encoded = [](const QString& text) {
      return itemsjson::encode(QList<ItemPtr>{std::make_shared<const Item>(textItem(text))});
    };
    touchFile(index(), encoded("first"));
    HistoryReadAhead ahead(index());
    ahead.wait();
    if (meanwhile == u"saved") QVERIFY(!files::replaceFile(index(), index() + ".tmp", encoded("second")));
    if (meanwhile == u"written") touchFile(index(), encoded("written in place"));
    if (meanwhile == u"removed") QVERIFY(QFile::remove(index()));
    Result<StorePtr> store = Store::OpenStore(m_dir->path(), &ahead);
    QVERIFY(store.ok());
    QStringList found;
    for (const ItemPtr& item : store.value()->Search({})) found += item->Text;
    QCOMPARE(found, texts);
  }

  // Dates far from today keep their exact text through a load and a save, and expiry
  // measures them as they are: the year 2300 is in the future, not in 1715.
  void farDatesKeepTheirText() {
    auto entry = [](const char* id, const char* created) {
      return QStringLiteral(
                 "{\"id\":\"%1\",\"kind\":\"text\",\"text\":\"%1\",\"hash\":\"%1\","
                 "\"source\":{\"name\":\"\"},\"created\":\"%2\"}")
          .arg(QLatin1String(id), QLatin1String(created))
          .toUtf8();
    };
    const QByteArray y9999 = entry("a", "9999-12-31T23:59:59.999999999-12:00");
    const QByteArray y2300 = entry("b", "2300-06-01T07:00:00.25-05:00");
    const QByteArray y0001 = entry("c", "0001-01-01T00:00:00+01:00");
    touchFile(index(), "[" + y9999 + "," + y2300 + "," + y0001 + "]");
    StorePtr store = open(m_dir->path());
    QCOMPARE(store->Len(), 3);
    LogCapture log;
    store->SetExpireDays(30);
    store->Close();
    QCOMPARE(readAll(index()), "[" + y9999 + "," + y2300 + "]");
    QCOMPARE(log.lines(), QStringList());
  }

  void clearWritesNull() {
    StorePtr store = open(m_dir->path());
    store->Clear();
    store->Close();
    QCOMPARE(readAll(index()), QByteArray("null"));
    QVERIFY(!store->Add(textItem("x")));
    QVERIFY(store->Delete(store->Search({}).first()->ID));
    store->Close();
    QCOMPARE(readAll(index()), QByteArray("[]"));
  }

  // Files no item names go at start; sub-folders stay; with no index at all, every file goes.
  void orphans_data() {
    QTest::addColumn<bool>("withIndex");
    QTest::newRow("index names some files") << true;
    QTest::newRow("no index") << false;
  }
  void orphans() {
    QFETCH(bool, withIndex);
    const QString images = m_dir->filePath("images"), icons = m_dir->filePath("icons");
    QVERIFY(QDir().mkpath(images + "/sub") && QDir().mkpath(icons + "/sub"));
    for (const char* name : {"keep.png", "keep.thumb.png", "stray.png", "other.thumb.png", "sub/inner.png"})
      touchFile(images + "/" + name);
    for (const char* name : {"0123456789abcdef.png", "fedcba9876543210.png", "sub/inner.png"})
      touchFile(icons + "/" + name);
    if (withIndex)
      touchFile(
          index(),
          R"([{"id":"keep","kind":"image","image":"keep.png","hash":"h","source":{"name":"a","icon":"0123456789abcdef.png"},"created":"2026-03-04T08:15:02Z"},{"id":"t","kind":"text","text":"x","hash":"g","source":{"name":""},"created":"2026-03-04T08:15:02Z"}])");
    StorePtr store = open(m_dir->path());
    const QStringList keptImages = withIndex ? QStringList{"keep.png", "keep.thumb.png"} : QStringList{};
    const QStringList keptIcons = withIndex ? QStringList{"0123456789abcdef.png"} : QStringList{};
    QCOMPARE(QDir(images).entryList(QDir::Files, QDir::Name), keptImages);
    QCOMPARE(QDir(icons).entryList(QDir::Files, QDir::Name), keptIcons);
    QVERIFY(QFile::exists(images + "/sub/inner.png"));
    QVERIFY(QFile::exists(icons + "/sub/inner.png"));
  }

  // An undecodable index: logged, empty history, files kept; the first save moves it
  // aside to the next free name, never over an older copy, and later starts keep the
  // files that any kept copy names, even one that does not parse.
  void damagedIndexIsKept() {
    const QByteArray first =
        R"([{"id":"20260304T081502-aaaaaaaaaaaa","image":"20260304T081502-aaaaaaaaaaaa.png","width":"wide"}])";
    // Cut short: it names its item only by its ID.
    const QByteArray second = "[{\"id\":\"20260305T081502-bbbbbbbbbbbb\",\"kind\":\"image\",\"image\":\"2026";
    const QString images = m_dir->filePath("images");
    QVERIFY(QDir().mkpath(images));
    for (const char* name : {"20260304T081502-aaaaaaaaaaaa.png", "20260304T081502-aaaaaaaaaaaa.thumb.png",
                             "20260305T081502-bbbbbbbbbbbb.thumb.png", "stray.png"})
      touchFile(images + "/" + name);
    const QByteArray* damaged[] = {&first, &second};
    for (int start = 0; start < 2; ++start) {
      touchFile(index(), *damaged[start]);
      LogCapture log;
      StorePtr store = open(m_dir->path());
      const QStringList lines = log.lines();
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].startsWith("vellumbox: history unreadable, starting afresh: "), qPrintable(lines[0]));
      const QString keptAs = start == 0 ? "items.json.damaged" : "items.json.damaged.1";
      QVERIFY2(lines[0].endsWith("keeping it as " + keptAs), qPrintable(lines[0]));
      QCOMPARE(store->Len(), 0);
      QCOMPARE(readAll(index()), *damaged[start]);
      QVERIFY(!store->Add(textItem(QStringLiteral("new %1").arg(start))));
      store->Close();
      QCOMPARE(readAll(m_dir->filePath(keptAs)), *damaged[start]);
      QCOMPARE(itemsjson::decode(readAll(index())).value().size(), 1);
    }
    QCOMPARE(readAll(m_dir->filePath("items.json.damaged")), first);
    // A good index now: orphan cleaning runs and spares what the two copies name.
    StorePtr store = open(m_dir->path());
    QCOMPARE(store->Len(), 1);
    QCOMPARE(QDir(images).entryList(QDir::Files, QDir::Name),
             QStringList({"20260304T081502-aaaaaaaaaaaa.png", "20260304T081502-aaaaaaaaaaaa.thumb.png",
                          "20260305T081502-bbbbbbbbbbbb.thumb.png"}));
  }

  // The damaged file is deleted by the user before the first save: there is nothing to
  // keep, and this run's copies are saved and survive a restart.
  void damagedIndexGoneBeforeTheSave() {
    touchFile(index(), "[{");
    {
      LogCapture log;
      StorePtr store = open(m_dir->path());
      QVERIFY(QFile::remove(index()));
      QVERIFY(!store->Add(textItem("kept")));
      store->Close();
      QVERIFY(!store->Add(textItem("kept too")));
      store->Close();
      QVERIFY2(!log.text().contains("save"), qPrintable(log.text()));
    }
    QVERIFY(!QFile::exists(m_dir->filePath("items.json.damaged")));
    StorePtr store = open(m_dir->path());
    QCOMPARE(store->Len(), 2);
  }

  // When it cannot be kept aside at all, a few saves are held back for it, then the
  // history is saved over it rather than never.
  void damagedIndexThatCannotBeKept() {
    touchFile(index(), "[{");
    for (int n = 0; n < 10; ++n)
      touchFile(m_dir->filePath(n == 0 ? QStringLiteral("items.json.damaged")
                                       : QStringLiteral("items.json.damaged.%1").arg(n)),
                "older");
    LogCapture log;
    StorePtr store = open(m_dir->path());
    for (int attempt = 0; attempt < 3; ++attempt) {
      QVERIFY(!store->Add(textItem(QStringLiteral("copy %1").arg(attempt))));
      store->Close();
    }
    QCOMPARE(itemsjson::decode(readAll(index())).value().size(), 3);
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[1].startsWith("vellumbox: save: no room to keep the damaged items.json"),
             qPrintable(lines[1]));
    QVERIFY2(lines[3].endsWith("; saving over it"), qPrintable(lines[3]));
    QCOMPARE(readAll(m_dir->filePath("items.json.damaged.9")), QByteArray("older"));
  }

  void openFails_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("isFolder");
    QTest::newRow("index cannot be read") << "items.json" << true;
    QTest::newRow("images folder cannot be made") << "images" << false;
  }
  void openFails() {
    QFETCH(QString, blocker);
    QFETCH(bool, isFolder);
    if (isFolder)
      QVERIFY(QDir().mkpath(m_dir->filePath(blocker)));
    else
      touchFile(m_dir->filePath(blocker));
    QVERIFY(!Store::OpenStore(m_dir->path()).ok());
  }

  // A failed save is logged and leaves "items.json" as it was; the next change retries.
  void failedSaveKeepsIndex() {
    StorePtr store = open(m_dir->path());
    QVERIFY(!store->Add(textItem("a")));
    store->Close();
    const QByteArray before = readAll(index());
    QVERIFY(QDir().mkpath(index() + ".tmp"));
    QVERIFY(!store->Add(textItem("b")));
    {
      LogCapture log;
      store->Close();
      const QStringList lines = log.lines();
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].startsWith("vellumbox: save: "), qPrintable(lines[0]));
    }
    QCOMPARE(readAll(index()), before);
    QVERIFY(QDir(index() + ".tmp").removeRecursively());
    store->Touch(store->Search({}).last()->ID);
    store->Close();
    QCOMPARE(itemsjson::decode(readAll(index())).value().size(), 2);
  }

  // Every folder the store makes is owner-only, the parents made on the way too; a folder
  // that was already there keeps its mode.
  void foldersAreOwnerOnly() {
#ifdef _WIN32
    QSKIP("POSIX modes; on Windows the folder's ACL decides");
#else
    const QFileDevice::Permissions shared =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QDir().mkdir(m_dir->filePath("a")));
    QVERIFY(QFile::setPermissions(m_dir->filePath("a"), shared));
    const QString dir = m_dir->filePath("a/made/history");
    StorePtr store = open(dir);
    for (const QString& path :
         {m_dir->filePath("a/made"), dir, dir + QStringLiteral("/images"), dir + QStringLiteral("/icons")})
      QCOMPARE(QFile::permissions(path) & 0x0777,
               QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QCOMPARE(QFile::permissions(m_dir->filePath("a")) & 0x0777, shared);
#endif
  }
};

QTEST_GUILESS_MAIN(TestStoreFiles)
#include "test_storefiles.moc"
