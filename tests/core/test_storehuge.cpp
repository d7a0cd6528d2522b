#include "core/itemsjson.h"
#include "core/pngheader.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <QTemporaryDir>
#include <QTest>

using namespace storetest;

class TestStoreHuge : public QObject {
  Q_OBJECT
private slots:
  // Sizes, not threads, are the point here; under ThreadSanitizer the byte loops alone
  // take minutes, while the AddressSanitizer run covers the memory side.
  void initTestCase() {
#if defined(__SANITIZE_THREAD__)
    QSKIP("too slow under ThreadSanitizer");
#endif
  }

  // A 100 MB text loads, saves and searches.
  void hugeText() {
    QTemporaryDir dir;
    QString text(100 * 1024 * 1024, u'a');
    text += QStringLiteral(" needle <&>");
    {
      StorePtr store = open(dir.path());
      QVERIFY(!store->Add(textItem(text)));
      QCOMPARE(store->Search(QStringLiteral("needle")).size(), 1);
      store->Close();
    }
    StorePtr store = open(dir.path());
    QCOMPARE(store->Len(), 1);
    QCOMPARE(store->Search({}).first()->Text.size(), text.size());
    QCOMPARE(store->Search(QStringLiteral("needle <&>")).size(), 1);
  }

  // A 50-megapixel image gets its preview.
  void hugeImage() {
    QTemporaryDir dir;
    StorePtr store = open(dir.path());
    const QByteArray png = testpng::make(8660, 5774, [](std::uint32_t x, std::uint32_t y) {
      return (x & 0xFF) << 24 | (y & 0xFF) << 16 | 0x80FF;
    });
    QVERIFY(!png.isEmpty());
    const Item item = imageItem(png);
    QVERIFY(!store->Add(item, png));
    const std::optional<PngSize> size = readPngHeader(readAll(store->thumbPath(item)));
    QVERIFY(size);
    QCOMPARE(size->width, 720u);
    QCOMPARE(size->height, 480u);
  }
};

QTEST_GUILESS_MAIN(TestStoreHuge)
#include "test_storehuge.moc"
