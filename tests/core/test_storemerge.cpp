// The store's side of a shared history: the journal of the user's changes, and merges
// applied in one step without being journalled.

#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace storetest;

namespace {

QStringList texts(const QList<ItemPtr>& items) {
  QStringList out;
  for (const ItemPtr& item : items) out += item->Text;
  return out;
}

// "kind:text" per op, "clear" for a clear.
QStringList ops(const QList<StoreOp>& list) {
  static const char* names[] = {"add", "use", "delete", "clear", "pin", "unpin"};
  QStringList out;
  for (const StoreOp& op : list)
    out += QString::fromLatin1(names[int(op.kind)]) + (op.item ? u':' + QString(op.item->Text) : QString());
  return out;
}

Timestamp at(qint64 s) {
  return Timestamp::fromUnix(1772612102 + s);
}

Item textAt(const QString& text, qint64 s) {
  Item item = textItem(text);
  item.Created = at(s);
  return item;
}

}  // namespace

class TestStoreMerge : public QObject {
  Q_OBJECT

  QTemporaryDir* m_dir = nullptr;

private slots:
  void init() { m_dir = new QTemporaryDir; }
  void cleanup() { delete m_dir; }

  // Every change the user makes, in order; what the store does by itself, undoable
  // deletions until they are given up, and quiet changes never.
  void journalNotesTheUsersChanges() {
    StorePtr store = open(m_dir->path());
    QVERIFY(!store->Add(textItem(QStringLiteral("before"))));
    std::atomic<int> notified = 0;
    store->Journal([&] { ++notified; });
    store->SetLimit(10);
    Item a = textAt(QStringLiteral("a"), 10), b = textAt(QStringLiteral("b"), 20);
    QVERIFY(!store->Add(a));
    QVERIFY(!store->Add(b));
    store->Touch(a.ID);
    QVERIFY(store->Pin(b.ID));
    QVERIFY(store->Unpin(b.ID));
    const ItemPtr taken = store->Take(a.ID);
    store->Restore({taken});
    store->Release({store->Take(a.ID)});
    Item last;
    for (int i = 0; i < 12; ++i) QVERIFY(!store->Add(last = textAt(QString::number(i), 30 + i)));  // prunes
    {
      Store::QuietChanges quiet;
      QVERIFY(store->Delete(last.ID));
    }
    QVERIFY(notified > 0);
    Store::JournalTake take = store->TakeJournal();
    QStringList expected{"add:a", "add:b", "use:a", "pin:b", "unpin:b", "delete:a"};
    for (int i = 0; i < 12; ++i) expected += QStringLiteral("add:") + QString::number(i);
    QCOMPARE(ops(take.ops), expected);
    QCOMPARE(take.items.size(), 9);
    QVERIFY(store->TakeJournal().ops.isEmpty());

    // A clear says how far it reached; a store not journalling keeps nothing.
    store->Clear();
    take = store->TakeJournal();
    QCOMPARE(ops(take.ops), QStringList{"clear"});
    QCOMPARE(take.ops[0].upTo, at(40));
    store->Journal({});
    QVERIFY(!store->Add(textItem(QStringLiteral("off"))));
    store->Journal([] {});
    QCOMPARE(store->TakeJournal().ops, QList<StoreOp>());
  }

  void applyMergeInOneStep() {
    StorePtr store = open(m_dir->path());
    store->Journal([] {});
    Item old = textAt(QStringLiteral("old"), 10), kept = textAt(QStringLiteral("kept"), 20),
         gone = textAt(QStringLiteral("gone"), 30), pin1 = textAt(QStringLiteral("pin1"), 5),
         pin2 = textAt(QStringLiteral("pin2"), 6);
    for (const Item& i : {old, kept, gone, pin1, pin2}) QVERIFY(!store->Add(i));
    QVERIFY(store->Pin(pin1.ID));
    QVERIFY(store->Pin(pin2.ID));
    Item undoable = textAt(QStringLiteral("undoable"), 21);
    QVERIFY(!store->Add(undoable));
    QVERIFY(store->Take(undoable.ID));  // deleted in the panel, its undo still offered
    store->TakeJournal();

    MergeChanges m;
    Item remote = textAt(QStringLiteral("remote"), 25);
    remote.ID = newID();
    Item again = textAt(QStringLiteral("kept"), 99);  // content already here: not added twice
    // Kept in memory for its lifetime from now, so it is stamped now: above the rest.
    Item secret = textItem(QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"));
    const QByteArray png = testpng::make(3, 2);
    Item image = imageItem(png);
    image.Created = at(27);
    image.Pinned = true;
    Item undone = textAt(QStringLiteral("undoable"), 99);
    m.add = {{remote, {}}, {again, {}}, {secret, {}}, {image, png}, {undone, {}}};
    m.remove = {gone.ID, QStringLiteral("no-such-id")};
    // old moves above kept; kept's time never moves back.
    m.times = {{old.ID, at(40)}, {kept.ID, at(1)}};
    m.pinnedOrder = {pin1.ID, image.ID, pin2.ID};
    store->ApplyMerge(m);

    const QList<ItemPtr> all = store->Search({});
    QCOMPARE(texts(all), (QStringList{"pin1", "", "pin2", secret.Text, "old", "remote", "kept"}));
    QCOMPARE(store->Get(kept.ID)->Created, at(20));
    QCOMPARE(store->Get(old.ID)->Created, at(40));
    QVERIFY(!all[3]->Secret.isEmpty());  // this machine's rules
    QCOMPARE(readAll(store->imagePath(*all[1])), png);
    QVERIFY(store->imagePath(*all[1]).contains(u"/pinned/"));
    QVERIFY(QFile::exists(store->thumbPath(*all[1])));
    QCOMPARE(store->TakeJournal().ops, QList<StoreOp>());

    // Saved like any change, and pruned to the limit.
    store->SetLimit(10);
    MergeChanges many;
    for (int i = 0; i < 12; ++i) many.add.append({textAt(QString::number(i), 100 + i), {}});
    store->ApplyMerge(many);
    QCOMPARE(store->Len(), 13);  // 3 pins and 10
    store->Close();
    StorePtr reopened = open(m_dir->path());
    QCOMPARE(texts(reopened->Search({})).mid(3, 2), (QStringList{"11", "10"}));
  }

  // What a merge brings in is this history's own from then on: copied here again it is
  // found (one item), and a secret among it is forgotten in its time.
  void mergedItemsAreFoundAndForgotten() {
    StorePtr store = open(m_dir->path());
    QVERIFY(!store->Add(textItem(QStringLiteral("here"))));
    store->Prune();
    QVERIFY(!store->NextForget());
    MergeChanges m;
    m.add = {{textAt(QStringLiteral("remote"), 5), {}},
             {textItem(QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789")), {}}};
    store->ApplyMerge(m);
    QVERIFY(store->NextForget());
    QVERIFY(!store->Add(textItem(QStringLiteral("remote"))));
    QCOMPARE(store->Search(QStringLiteral("remote")).size(), 1);
    QCOMPARE(store->Len(), 3);
  }

  // A merge while the user copies: the copy is neither lost nor reordered below older items.
  void applyMergeBesideAdds() {
    StorePtr store = open(m_dir->path());
    store->SetLimit(100000);
    std::atomic<bool> done = false;
    std::thread copier([&] {
      for (int i = 0; i < 200; ++i)
        store->Add(textAt(QStringLiteral("local ") + QString::number(i), 1000 + i));
      done = true;
    });
    int round = 0;
    while (!done) {
      MergeChanges m;
      m.add.append({textAt(QStringLiteral("remote ") + QString::number(round++), 1), {}});
      store->ApplyMerge(m);
    }
    copier.join();
    const QList<ItemPtr> all = store->Search({});
    QCOMPARE(all.size(), 200 + round);
    for (int i = 0; i < 200; ++i)
      QCOMPARE(QString(all[i]->Text), QStringLiteral("local ") + QString::number(199 - i));
  }
};

QTEST_GUILESS_MAIN(TestStoreMerge)
#include "test_storemerge.moc"
