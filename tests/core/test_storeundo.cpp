// Deletion taken back: an item taken out of the history comes back where its time puts
// it, with its files, until it is given up (released, cleared, copied again, or the store
// ends); only then do its files go, after a save that no longer names it.

#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace storetest;
using namespace std::chrono;

class TestStoreUndo : public QObject {
  Q_OBJECT

  QTemporaryDir* m_dir = nullptr;
  StorePtr m_store;
  int m_changes = 0;

  static Item textAt(const QString& text, const Timestamp& created) {
    Item item = textItem(text);
    item.Created = created;
    return item;
  }
  QStringList texts() const {
    QStringList out;
    for (const ItemPtr& item : m_store->Search({})) out += item->Text;
    return out;
  }
  // Texts a (oldest) … e (newest), a minute apart.
  void addFive() {
    const Timestamp start = Timestamp::now() - minutes(10);
    for (int i = 0; i < 5; ++i) QVERIFY(!m_store->Add(textAt(QString(QChar(u'a' + i)), start + minutes(i))));
  }
  QStringList filesOf(const ItemPtr& item) const {
    return {m_store->imagePath(*item), m_store->thumbPath(*item)};
  }
  static bool allExist(const QStringList& paths) {
    return std::all_of(paths.begin(), paths.end(), [](const QString& p) { return QFile::exists(p); });
  }
  static bool noneExists(const QStringList& paths) {
    return std::none_of(paths.begin(), paths.end(), [](const QString& p) { return QFile::exists(p); });
  }

private slots:
  void init() {
    m_dir = new QTemporaryDir;
    m_store = open(m_dir->path());
    m_changes = 0;
    m_store->OnChange([this] { ++m_changes; });
  }
  void cleanup() {
    m_store.reset();
    delete m_dir;
  }

  // Items taken come back at their places, as the same objects, in any order given.
  void restoredWhereTheyWere_data() {
    QTest::addColumn<QStringList>("take");
    QTest::newRow("the newest") << QStringList{"e"};
    QTest::newRow("one between") << QStringList{"c"};
    QTest::newRow("the oldest") << QStringList{"a"};
    QTest::newRow("three, given back oldest first") << QStringList{"d", "a", "b"};
  }
  void restoredWhereTheyWere() {
    QFETCH(QStringList, take);
    addFive();
    const QStringList before = texts();
    QList<ItemPtr> taken;
    for (const ItemPtr& item : m_store->Search({}))
      if (take.contains(item->Text)) taken.prepend(item);
    m_changes = 0;
    for (const ItemPtr& item : std::as_const(taken)) QCOMPARE(m_store->Take(item->ID), item);
    QCOMPARE(m_changes, taken.size());
    QCOMPARE(m_store->Len(), 5 - taken.size());
    QVERIFY(!m_store->Take(taken[0]->ID));  // gone already
    QCOMPARE(m_store->Restore(taken), taken);
    QCOMPARE(m_changes, taken.size() + 1);
    QCOMPARE(texts(), before);
    for (const ItemPtr& item : std::as_const(taken)) QCOMPARE(m_store->Get(item->ID), item);
    QCOMPARE(m_store->Restore(taken), QList<ItemPtr>());  // not taken any more
    QCOMPARE(m_changes, taken.size() + 1);
  }

  // A taken image keeps its files through saves, and gets them back with it; given up,
  // they go with the next save.
  void filesKeptUntilGivenUp() {
    const QByteArray png = testpng::make(800, 10);
    const Item image = imageItem(png);
    QVERIFY(!m_store->Add(image, png));
    const ItemPtr item = m_store->Get(image.ID);
    const QStringList paths = filesOf(item);
    QVERIFY(m_store->Take(item->ID));
    m_store->Close();
    QVERIFY(allExist(paths));
    QCOMPARE(m_store->Restore({item}).size(), 1);
    m_store->Close();
    QVERIFY(allExist(paths));

    QVERIFY(m_store->Take(item->ID));
    m_store->Close();
    m_changes = 0;
    m_store->Release({item});
    QCOMPARE(m_changes, 0);  // the history is as it was
    QVERIFY(allExist(paths));
    m_store->Close();
    QVERIFY(noneExists(paths));
    QCOMPARE(m_store->Restore({item}), QList<ItemPtr>());
    QCOMPARE(m_store->Len(), 0);
  }

  // What cannot come back: an item whose content was copied again meanwhile (the new
  // copy stays; the old files go), one the clear took, one the store's end took.
  void givenUp_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("copied again") << "copied again";
    QTest::newRow("cleared") << "cleared";
    QTest::newRow("the store ended") << "ended";
  }
  void givenUp() {
    QFETCH(QString, how);
    const QByteArray png = testpng::make(4, 4);
    const Item image = imageItem(png);
    QVERIFY(!m_store->Add(image, png));
    const ItemPtr item = m_store->Get(image.ID);
    const QStringList paths = filesOf(item);
    QVERIFY(m_store->Take(item->ID));
    if (how == u"ended") {
      m_store.reset();
      QVERIFY(noneExists(paths));
      return;
    }
    if (how == u"copied again") {
      QVERIFY(!m_store->Add(imageItem(png), png));
    } else {
      m_store->Clear();
    }
    QCOMPARE(m_store->Restore({item}), QList<ItemPtr>());
    QCOMPARE(m_store->Len(), how == u"copied again" ? 1 : 0);
    m_store->Close();
    QVERIFY(noneExists(paths));
    if (how == u"copied again") QVERIFY(allExist(filesOf(m_store->Search({}).value(0))));
  }

  // A pinned image comes back to its place among the pins, its files under "pinned".
  void pinnedBackAmongThePins() {
    const QByteArray png = testpng::make(30, 30);
    const Item image = imageItem(png);
    QVERIFY(!m_store->Add(image, png));
    addFive();
    QVERIFY(m_store->Pin(image.ID));
    const ItemPtr c = m_store->Search({}).value(3);  // e, d, c after the pin
    QVERIFY(m_store->Pin(c->ID));
    const QList<ItemPtr> before = m_store->Search({});
    const ItemPtr pinned = m_store->Get(image.ID);
    QVERIFY(pinned->Pinned);
    QCOMPARE(before.value(1), pinned);
    const QStringList paths = filesOf(pinned);
    QVERIFY(m_store->Take(pinned->ID));
    m_store->Close();
    QVERIFY(allExist(paths));
    QCOMPARE(m_store->Restore({pinned}), QList<ItemPtr>{pinned});
    QCOMPARE(m_store->Search({}), before);
    m_store->Close();
    QVERIFY(allExist(paths));
  }

  // Back in a full history, the oldest item goes as with any addition; an item older than
  // the expiry does not come back at all.
  void limitsStillHold() {
    m_store->SetLimit(10);
    const Timestamp start = Timestamp::now() - hours(30);
    for (int i = 0; i < 10; ++i)
      QVERIFY(!m_store->Add(textAt(QStringLiteral("t%1").arg(i), start + minutes(i))));
    const ItemPtr newest = m_store->Search({}).value(0);
    const ItemPtr oldest = m_store->Search({}).value(9);
    QVERIFY(m_store->Take(newest->ID));
    QVERIFY(m_store->Take(oldest->ID));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("new one"))));
    QVERIFY(!m_store->Add(textItem(QStringLiteral("another"))));
    QCOMPARE(m_store->Restore({newest}), QList<ItemPtr>{newest});
    QCOMPARE(m_store->Len(), 10);
    QCOMPARE(m_store->Search({}).value(2), newest);
    QVERIFY(!texts().contains(QStringLiteral("t1")));  // the oldest then
    m_store->SetExpireDays(1);
    QCOMPARE(m_store->Restore({oldest}), QList<ItemPtr>());
    QVERIFY(!m_store->Get(oldest->ID));
  }
};

QTEST_GUILESS_MAIN(TestStoreUndo)
#include "test_storeundo.moc"
