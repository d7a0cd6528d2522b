#include "core/itemsjson.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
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

  // Listeners added while another thread makes changes: the first one hears every change
  // meanwhile, and each one hears every change once it has been added.
  void listenersAddedDuringChanges() {
    QTemporaryDir dir;
    StorePtr store = open(dir.path());
    std::atomic<int> first{0};
    store->OnChange([&first] { first.fetch_add(1); });
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread writer([&] {
      for (int i = 0; !stop; ++i) {
        if (store->Add(textItem(QStringLiteral("text %1").arg(i)))) return;
        made.fetch_add(1);
      }
    });
    constexpr int kLate = 20;
    std::vector<std::unique_ptr<std::atomic<int>>> late;
    for (int i = 0; i < kLate; ++i) {
      late.push_back(std::make_unique<std::atomic<int>>(0));
      store->OnChange([count = late.back().get()] { count->fetch_add(1); });
      std::this_thread::yield();
    }
    stop = true;
    writer.join();
    QVERIFY(first.load() >= made.load());
    const int before = first.load();
    std::vector<int> heard;
    for (const auto& count : late) heard.push_back(count->load());
    QVERIFY(!store->Add(textItem(QStringLiteral("after"))));
    QCOMPARE(first.load(), before + 1);
    for (int i = 0; i < kLate; ++i) QCOMPARE(late[i]->load(), heard[i] + 1);
  }
};

QTEST_GUILESS_MAIN(TestStoreThreads)
#include "test_storethreads.moc"
