#include "core/itemsjson.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

using namespace storetest;

class TestStoreThreads : public QObject {
  Q_OBJECT
private slots:
  // Adds, touches, deletes, searches and prunes from several threads at once, with the
  // delayed save running underneath; the store must stay consistent and unique by hash.
  void hammer() {
    QTemporaryDir dir;
    StorePtr store = open(dir.path());
    std::atomic<int> changes{0};
    store->OnChange([&changes] { changes.fetch_add(1, std::memory_order_relaxed); });
    store->SetLimit(40);
    const QByteArray png = testpng::make(3, 3);

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 300; ++i) {
          if (i % 25 == 0) {
            QByteArray bytes = png;
            bytes += char(t);  // distinct content, same decodable image
            (void)store->Add(imageItem(bytes), bytes);
          } else {
            (void)store->Add(textItem(QStringLiteral("text %1").arg(i % 60)));
          }
        }
      });
    }
    threads.emplace_back([&] {
      while (!stop) {
        const QList<ItemPtr> items = store->Search(QStringLiteral("text 1"));
        for (const ItemPtr& item : items) {
          store->Touch(item->ID);
          if (item->Text.toString().endsWith(u'7')) store->Delete(item->ID);
        }
      }
    });
    threads.emplace_back([&] {
      while (!stop) {
        store->Prune();
        store->SetExpireDays(1);
        (void)store->Len();
        (void)store->Get(QStringLiteral("nope"));
        std::this_thread::yield();
      }
    });
    for (int t = 0; t < 3; ++t) threads[t].join();
    stop = true;
    for (size_t t = 3; t < threads.size(); ++t) threads[t].join();

    store->Close();
    const QList<ItemPtr> items = store->Search({});
    QVERIFY(items.size() <= 40);
    QSet<QString> hashes, ids;
    for (const ItemPtr& item : items) {
      hashes.insert(item->Hash);
      ids.insert(item->ID);
    }
    QCOMPARE(hashes.size(), items.size());
    QCOMPARE(ids.size(), items.size());
    QVERIFY(changes > 0);
    Result<QList<ItemPtr>> saved = itemsjson::decode(readAll(dir.filePath("items.json")));
    QVERIFY(saved.ok());
    QCOMPARE(saved.value().size(), items.size());
  }
};

QTEST_GUILESS_MAIN(TestStoreThreads)
#include "test_storethreads.moc"
