#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>

using namespace storetest;
using namespace std::chrono;

class TestStore : public QObject {
  Q_OBJECT

  QTemporaryDir* m_dir = nullptr;
  StorePtr m_store;
  int m_changes = 0;

  QStringList texts() const {
    QStringList out;
    for (const ItemPtr& item : m_store->Search({})) out += item->Text;
    return out;
  }

private slots:
  void init() {
    m_dir = new QTemporaryDir;
    m_store = open(m_dir->path());
    m_changes = 0;
    // The callback runs with no lock held: reading the store from it must not deadlock.
    m_store->OnChange([this] {
      ++m_changes;
      (void)m_store->Len();
      (void)m_store->Search(QStringLiteral("x"));
    });
  }
  void cleanup() {
    m_store.reset();
    delete m_dir;
  }

  // A, B, A again: A moves up with its first ID and HTML and the third copy's time.
  void repeatedCopyMovesToTop() {
    Item a1 = textItem(QStringLiteral("A"));
    a1.HTML = QStringLiteral("<b>A</b>");
    QVERIFY(!m_store->Add(a1));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("B"))));
    Item a3 = textItem(QStringLiteral("A"));
    a3.HTML = QStringLiteral("<i>A</i>");
    a3.Created = a3.Created + hours(1);
    QVERIFY(!m_store->Add(a3));
    QCOMPARE(texts(), QStringList({"A", "B"}));
    const ItemPtr top = m_store->Search({}).first();
    QCOMPARE(top->ID, a1.ID);
    QCOMPARE(top->HTML, a1.HTML);
    QVERIFY(top->Created == a3.Created);
    QVERIFY(!m_store->Get(a3.ID));
    QCOMPARE(m_changes, 3);
    // Repeating the top item replaces it in place.
    QVERIFY(!m_store->Add(textItem(QStringLiteral("A"))));
    QCOMPARE(texts(), QStringList({"A", "B"}));
  }

  // However the item holding a content came into the list, or went, copying that content
  // again finds it: one item for it, at the top, with its first ID while it is in the list.
  void repeatedCopyAfterAnotherChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keepsId");
    QTest::newRow("read from the file") << "reopen" << true;
    QTest::newRow("two items of it in the file") << "reopen twice in file" << true;
    QTest::newRow("used from the panel") << "touch" << true;
    QTest::newRow("deleted") << "delete" << false;
    QTest::newRow("taken out and put back") << "restore" << true;
    QTest::newRow("pinned, read, unpinned") << "unpin" << true;
    QTest::newRow("cleared") << "clear" << false;
    QTest::newRow("pushed out by many copies") << "prune" << false;
    QTest::newRow("kept through many copies") << "many" << true;
  }
  void repeatedCopyAfterAnotherChange() {
    QFETCH(QString, change);
    QFETCH(bool, keepsId);
    const Item a = textItem(QStringLiteral("A"));
    QVERIFY(!m_store->Add(a));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("B"))));
    if (change.startsWith(u"reopen")) {
      m_store->Close();
      if (change.endsWith(u"in file")) {
        // An older item of the same content after A, the last one (a file edited by hand).
        QByteArray json = readAll(m_dir->filePath("items.json"));
        const qsizetype last = json.indexOf("},{") + 2, end = json.lastIndexOf(']');
        json.insert(end, ',' + json.mid(last, end - last).replace(a.ID.toUtf8(), "old-A"));
        touchFile(m_dir->filePath("items.json"), json);
      }
      m_store.reset();
      m_store = open(m_dir->path());
    } else if (change == u"touch") {
      m_store->Touch(a.ID);
    } else if (change == u"delete") {
      QVERIFY(m_store->Delete(a.ID));
    } else if (change == u"restore") {
      const ItemPtr taken = m_store->Take(a.ID);
      QVERIFY(taken);
      QCOMPARE(m_store->Restore({taken}).size(), 1);
    } else if (change == u"unpin") {
      // Pinned when the history was read: the history never held it until now.
      QVERIFY(m_store->Pin(a.ID));
      m_store.reset();
      m_store = open(m_dir->path());
      QVERIFY(m_store->Unpin(a.ID));
    } else if (change == u"clear") {
      m_store->Clear();
    } else {
      // Far more items come and go than the list holds; A copied again after each, or not.
      m_store->SetLimit(10);
      for (int i = 0; i < 300; ++i) {
        QVERIFY(!m_store->Add(textItem(QString::number(i))));
        if (change == u"many") QVERIFY(!m_store->Add(textItem(QStringLiteral("A"))));
      }
    }
    QVERIFY(!m_store->Add(textItem(QStringLiteral("A"))));
    const QList<ItemPtr> items = m_store->Search({});
    QCOMPARE(items.first()->Text, QStringLiteral("A"));
    QCOMPARE(std::count_if(items.begin(), items.end(), [](const ItemPtr& i) { return i->Text.toString() == u"A"; }),
             change.endsWith(u"in file") ? 2 : 1);
    QCOMPARE(items.first()->ID == a.ID, keepsId);
  }

  void repeatedSource_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named source replaces") << "Word"
                                           << "Word";
    QTest::newRow("unknown source keeps") << ""
                                          << "Editor";
  }
  void repeatedSource() {
    QFETCH(QString, second);
    QFETCH(QString, expected);
    Item first = textItem(QStringLiteral("hello"), QStringLiteral("Editor"));
    first.Source.Path = QStringLiteral("/usr/bin/editor");
    QVERIFY(!m_store->Add(first));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("other"))));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("hello"), second)));
    const ItemPtr top = m_store->Search({}).first();
    QCOMPARE(top->Source.Name, expected);
    QCOMPARE(top->Source.Path, second.isEmpty() ? first.Source.Path : QString());
    // The search text follows the source.
    QCOMPARE(m_store->Search(expected.toLower()).size(), 1);
  }

  void sameImageTwice() {
    const QByteArray png = testpng::make(4, 4);
    const Item first = imageItem(png);
    QVERIFY(!m_store->Add(first, png));
    const ItemPtr stored = m_store->Get(first.ID);
    QCOMPARE(stored->Image, first.ID + ".png");
    QCOMPARE(readAll(m_store->imagePath(stored->Image)), png);
    QCOMPARE(readAll(m_store->thumbPath(*stored)), png);
    const Item second = imageItem(png);
    QVERIFY(!m_store->Add(second, png));
    QCOMPARE(m_store->Len(), 1);
    QCOMPARE(QDir(m_dir->filePath("images")).entryList(QDir::Files).size(), 2);
  }

  // An image that cannot be decoded keeps its item, without a preview.
  void undecodableImageKeepsItem() {
    const QByteArray bytes = testpng::headerOnly(20000, 20000);
    const Item item = imageItem(bytes);
    LogCapture log;
    QVERIFY(!m_store->Add(item, bytes));
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("vellumbox: thumbnail: "), qPrintable(lines[0]));
    const ItemPtr stored = m_store->Get(item.ID);
    QVERIFY(stored);
    QCOMPARE(readAll(m_store->imagePath(stored->Image)), bytes);
    QVERIFY(!QFile::exists(m_store->thumbPath(*stored)));
  }

  void failedImageWriteAddsNothing() {
    const QByteArray png = testpng::make(2, 2);
    const Item item = imageItem(png);
    // A folder where the image should go makes the write fail.
    QVERIFY(QDir().mkpath(m_store->imagePath(item.ID + ".png")));
    QVERIFY(m_store->Add(item, png));
    QCOMPARE(m_store->Len(), 0);
    QCOMPARE(m_changes, 0);
  }

  void limit_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("kept");
    QTest::newRow("3 means 10") << 3LL << 10;
    QTest::newRow("0 means 10") << 0LL << 10;
    QTest::newRow("12") << 12LL << 12;
  }
  void limit() {
    QFETCH(qint64, limit);
    QFETCH(int, kept);
    const QByteArray png = testpng::make(2, 2);
    const Item oldest = imageItem(png);
    QVERIFY(!m_store->Add(oldest, png));
    for (int i = 1; i < 15; ++i) QVERIFY(!m_store->Add(textItem(QString::number(i))));
    m_changes = 0;
    m_store->SetLimit(limit);
    QCOMPARE(m_store->Len(), kept);
    QCOMPARE(m_changes, 1);
    QCOMPARE(m_store->Search({}).first()->Text, "14");
    m_store->Close();
    QVERIFY(!QFile::exists(m_store->imagePath(oldest.ID + ".png")));
    QVERIFY(!QFile::exists(m_store->thumbPath(oldest)));
    // The limit holds for later additions too.
    QVERIFY(!m_store->Add(textItem(QStringLiteral("new"))));
    QCOMPARE(m_store->Len(), kept);
  }

  void expiry_data() {
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("ageNanos");
    QTest::addColumn<bool>("stays");
    const qint64 day = duration_cast<nanoseconds>(hours(24)).count();
    QTest::newRow("exactly 24 h stays") << 1LL << day << true;
    QTest::newRow("one nanosecond more goes") << 1LL << day + 1 << false;
    QTest::newRow("-5 days means never") << -5LL << 1000 * day << true;
    QTest::newRow("0 means never") << 0LL << 1000 * day << true;
    QTest::newRow("7 days") << 7LL << 7 * day + 1 << false;
    QTest::newRow("days beyond the clock's range") << (qint64(1) << 62) << 1000 * day << true;
  }
  void expiry() {
    QFETCH(qint64, days);
    QFETCH(qint64, ageNanos);
    QFETCH(bool, stays);
    const Timestamp now = Timestamp::now();
    m_store->setClock([now] { return now; });
    Item old = textItem(QStringLiteral("old"));
    old.Created = now - nanoseconds(ageNanos);
    QVERIFY(!m_store->Add(old));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("fresh"))));
    m_changes = 0;
    m_store->SetExpireDays(days);
    QCOMPARE(m_store->Get(old.ID) != nullptr, stays);
    QCOMPARE(m_changes, stays ? 0 : 1);
  }

  // Used an hour ago, first copied a week ago: a one-day expiry keeps it.
  void touchRenewsExpiry() {
    Timestamp now = Timestamp::now();
    m_store->setClock([&now] { return now; });
    Item item = textItem(QStringLiteral("pasted"));
    item.Created = now - hours(24 * 7);
    QVERIFY(!m_store->Add(item));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("newer"))));
    now = now - hours(1);
    m_store->Touch(item.ID);
    QCOMPARE(m_store->Search({}).first()->ID, item.ID);
    now = now + hours(1);
    m_store->SetExpireDays(1);
    QVERIFY(m_store->Get(item.ID));
    QCOMPARE(m_store->Len(), 2);
  }

  void unknownIdChangesNothing() {
    QVERIFY(!m_store->Add(textItem(QStringLiteral("a"))));
    m_changes = 0;
    m_store->Touch(QStringLiteral("nope"));
    QVERIFY(!m_store->Delete(QStringLiteral("nope")));
    m_store->Prune();
    QCOMPARE(m_changes, 0);
  }

  // A removed item's files go only once a save that no longer names it is on disk: until
  // then "items.json" still lists it, and a crash must not find its files gone.
  void removedFilesGoAfterTheSave_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Delete") << "delete";
    QTest::newRow("the limit") << "limit";
    QTest::newRow("expiry") << "expiry";
  }
  void removedFilesGoAfterTheSave() {
    QFETCH(QString, how);
    const QByteArray png = testpng::make(800, 10);
    Item image = imageItem(png);
    image.Created = Timestamp::now() - hours(48);
    QVERIFY(!m_store->Add(image, png));
    for (int i = 0; i < 10; ++i) QVERIFY(!m_store->Add(textItem(QStringLiteral("t%1").arg(i))));
    m_store->Close();
    const ItemPtr stored = m_store->Get(image.ID);
    const QStringList paths{m_store->imagePath(stored->Image), m_store->thumbPath(*stored)};
    for (const QString& path : paths) QVERIFY(QFile::exists(path));
    m_changes = 0;
    if (how == u"delete")
      QVERIFY(m_store->Delete(image.ID));
    else if (how == u"limit")
      m_store->SetLimit(10);
    else
      m_store->SetExpireDays(1);
    QVERIFY(!m_store->Get(image.ID));
    QCOMPARE(m_changes, 1);
    for (const QString& path : paths) QVERIFY2(QFile::exists(path), qPrintable(path));
    m_store->Close();
    for (const QString& path : paths) QVERIFY2(!QFile::exists(path), qPrintable(path));
  }

  // An addition over the limit waits for the save the same way, and a save that fails
  // keeps the files for the one that succeeds.
  void prunedByAddAfterAFailedSave() {
    m_store->SetLimit(10);
    const QByteArray png = testpng::make(3, 3);
    const Item image = imageItem(png);
    QVERIFY(!m_store->Add(image, png));
    for (int i = 0; i < 9; ++i) QVERIFY(!m_store->Add(textItem(QStringLiteral("t%1").arg(i))));
    m_store->Close();
    const QString path = m_store->imagePath(m_store->Get(image.ID)->Image);
    const QString index = m_dir->filePath(QStringLiteral("items.json"));
    QVERIFY(QDir().mkpath(index + ".tmp"));  // the next save fails
    QVERIFY(!m_store->Add(textItem(QStringLiteral("pushes the image out"))));
    QVERIFY(!m_store->Get(image.ID));
    {
      LogCapture log;
      m_store->Close();
    }
    QVERIFY(QFile::exists(path));
    QVERIFY(QDir(index + ".tmp").removeRecursively());
    QVERIFY(!m_store->Add(textItem(QStringLiteral("one more"))));
    m_store->Close();
    QVERIFY(!QFile::exists(path));
  }

  // Clear returns with the emptied index on disk, so a crash right after cannot bring the
  // history back, and only then are the files gone.
  void clearRemovesEverything() {
    const QByteArray png = testpng::make(2, 2);
    QVERIFY(!m_store->Add(imageItem(png), png));
    touchFile(m_store->iconPath("0123456789abcdef.png"));
    m_changes = 0;
    m_store->Clear();
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("items.json"))), QByteArray("null"));
    QCOMPARE(m_store->Len(), 0);
    QCOMPARE(m_changes, 1);
    QVERIFY(QDir(m_dir->filePath("images")).isEmpty());
    QVERIFY(QDir(m_dir->filePath("icons")).isEmpty());
    m_store->Clear();
    QCOMPARE(m_changes, 2);
    QVERIFY(!m_store->Add(textItem(QStringLiteral("after"))));
    QCOMPARE(texts(), QStringList{"after"});
  }

  // What a search keeps ready for the next keystroke follows every change, and keeps no
  // removed item alive once the next search has run.
  void searchesFollowChanges() {
    QVERIFY(!m_store->Add(textItem(QStringLiteral("apple pie"))));
    QCOMPARE(m_store->Search(QStringLiteral("apple")).size(), 1);
    QVERIFY(!m_store->Add(textItem(QStringLiteral("apple tart"))));
    QCOMPARE(m_store->Search(QStringLiteral("apple")).size(), 2);
    const ItemPtr first = m_store->Search(QStringLiteral("apple")).last();
    m_store->Touch(first->ID);  // the same number of items, in another order
    QCOMPARE(m_store->Search(QStringLiteral("apple")).first()->ID, first->ID);
    std::weak_ptr<const Item> tart = m_store->Search(QStringLiteral("tart")).first();
    QVERIFY(m_store->Delete(tart.lock()->ID));
    QCOMPARE(m_store->Search(QStringLiteral("apple")).size(), 1);
    m_store->Close();  // the removed item's files wait for the save
    QVERIFY(tart.expired());

    std::weak_ptr<const Item> pie = m_store->Search(QStringLiteral("pie")).first();
    m_store->Clear();
    QCOMPARE(m_store->Search(QString()).size(), 0);
    m_store->Close();
    QVERIFY(pie.expired());
  }

  void searchUsesTextFilesAndSource() {
    QVERIFY(!m_store->Add(textItem(QStringLiteral("Café au lait"), QStringLiteral("Word"))));
    Item files = textItem(QStringLiteral("/home/me/Report.pdf"));
    files.Kind = kind::Files;
    files.Files = {files.Text};
    files.Hash = hashOf(kind::Files, files.Text.toUtf8());
    QVERIFY(!m_store->Add(files));
    QCOMPARE(m_store->Search(QStringLiteral("  ")).size(), 2);
    QCOMPARE(m_store->Search(QStringLiteral("lait CAFE")).size(), 1);
    QCOMPARE(m_store->Search(QStringLiteral("word")).size(), 1);
    QCOMPARE(m_store->Search(QStringLiteral("report me/")).size(), 1);
    QCOMPARE(m_store->Search(QStringLiteral("aulait")).size(), 0);
  }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
