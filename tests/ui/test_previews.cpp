// The panel's image caches against real files: previews decoded off the UI thread and
// bounded in size and number, a lost preview made again, icons read once per file name,
// failures remembered.

#include "core/store.h"
#include "core/storetest.h"
#include "support/pngwriter.h"
#include "ui/previews.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class TestPreviews : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  StorePtr m_store;

  ItemPtr imageItem(const QString& id) {
    auto item = std::make_shared<Item>();
    item->ID = id;
    item->Kind = kind::Image;
    return item;
  }

  // Loads the item's preview and waits for it (or for the failure to stay put).
  QImage load(Previews& previews, const QString& id) {
    QImage got;
    bool called = false;
    QObject receiver;
    previews.loadThumb(imageItem(id), &receiver, [&](const QImage& image) {
      got = image;
      called = true;
    });
    // The decoding task ends first; what it posted runs on the next turn of the loop.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return called ? got : QImage();
  }

private slots:
  void initTestCase() {
    Result<StorePtr> store = Store::OpenStore(m_dir.filePath(QStringLiteral("history")));
    QVERIFY(store.ok());
    m_store = store.value();
  }

  void fitted_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("small stays") << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("exactly 480") << QSize(480, 100) << QSize(480, 100);
    QTest::newRow("wide") << QSize(720, 405) << QSize(480, 270);
    QTest::newRow("tall") << QSize(405, 720) << QSize(270, 480);
    QTest::newRow("rounds down") << QSize(721, 401) << QSize(480, 266);
    QTest::newRow("at least one pixel") << QSize(720, 1) << QSize(480, 1);
  }
  void fitted() {
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QCOMPARE(Previews::fitted(size), expected);
  }

  // A preview is decoded at most 480 pixels long; a missing or broken file gives nothing.
  void decodes() {
    Previews previews(m_store);
    writeFile(m_store->thumbPath(*imageItem("big")), testpng::solid(720, 300, {10, 200, 30, 255}));
    const QImage image = load(previews, "big");
    QCOMPARE(image.size(), QSize(480, 200));
    QCOMPARE(QColor(image.pixel(10, 10)), QColor(10, 200, 30));
    QCOMPARE(previews.thumb("big").size(), QSize(480, 200));

    writeFile(m_store->thumbPath(*imageItem("broken")), "not a png");
    QVERIFY(load(previews, "broken").isNull());
    QVERIFY(load(previews, "missing").isNull());
    QCOMPARE(previews.thumbCount(), 1);
  }

  // A preview lost to a full disk is made again from the image the first time a card
  // needs it, on the pool thread; once per item, so an image that cannot give one is not
  // decoded again each time.
  void lostPreviewMadeAgain() {
    Previews previews(m_store);
    const QByteArray png = testpng::solid(960, 480, {0, 90, 200, 255});
    Item image = storetest::imageItem(png);
    image.Width = 960;
    image.Height = 480;
    QVERIFY(!m_store->Add(image, png));
    const ItemPtr item = m_store->Get(image.ID);
    const QString thumb = m_store->thumbPath(*item);
    QVERIFY(QFile::remove(thumb));

    QImage got;
    QObject receiver;
    previews.loadThumb(item, &receiver, [&](const QImage& i) { got = i; });
    QThreadPool::globalInstance()->waitForDone();
    QTRY_VERIFY(!got.isNull());
    QCOMPARE(got.size(), QSize(480, 240));
    QCOMPARE(QColor(got.pixel(5, 5)), QColor(0, 90, 200));
    QVERIFY(QFile::exists(thumb));

    QVERIFY(QFile::remove(thumb));
    bool called = false;
    previews.loadThumb(item, &receiver, [&](const QImage&) { called = true; });
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QVERIFY(!QFile::exists(thumb));
  }

  // The result is cached even when the card that asked has gone.
  void cachedWithoutReceiver() {
    Previews previews(m_store);
    writeFile(m_store->thumbPath(*imageItem("orphan")), testpng::solid(4, 4, {}));
    bool called = false;
    {
      QObject receiver;
      previews.loadThumb(imageItem("orphan"), &receiver, [&](const QImage&) { called = true; });
    }
    QTRY_COMPARE(previews.thumbCount(), 1);
    QVERIFY(!called);
  }

  // More than 200 previews: the next one empties the cache first.
  void emptiedPastTheLimit() {
    Previews previews(m_store);
    const QByteArray png = testpng::solid(2, 2, {200, 0, 0, 255});
    for (int i = 0; i <= Previews::kMaxThumbs + 1; ++i)
      writeFile(m_store->thumbPath(*imageItem(QStringLiteral("p%1").arg(i))), png);
    for (int i = 0; i <= Previews::kMaxThumbs; ++i)
      QVERIFY(!load(previews, QStringLiteral("p%1").arg(i)).isNull());
    QCOMPARE(previews.thumbCount(), Previews::kMaxThumbs + 1);
    QVERIFY(!load(previews, QStringLiteral("p%1").arg(Previews::kMaxThumbs + 1)).isNull());
    QCOMPARE(previews.thumbCount(), 1);
    QVERIFY(previews.thumb("p0").isNull());
  }

  // An icon is read once per file name, a failure too.
  void iconsOncePerName() {
    Previews previews(m_store);
    const QString name = QStringLiteral("00000000000000aa.png");
    writeFile(m_store->iconPath(name), testpng::solid(16, 16, {0, 0, 255, 128}));
    const QImage* icon = previews.icon(name);
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(16, 16));
    QCOMPARE(icon->format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(icon->pixelColor(5, 5), QColor(0, 0, 255, 128));
    QFile::remove(m_store->iconPath(name));
    QCOMPARE(previews.icon(name), icon);

    const QString late = QStringLiteral("00000000000000bb.png");
    QVERIFY(!previews.icon(late));
    writeFile(m_store->iconPath(late), testpng::solid(16, 16, {}));
    QVERIFY(!previews.icon(late));  // remembered
    const QString broken = QStringLiteral("00000000000000cc.png");
    writeFile(m_store->iconPath(broken), testpng::solid(16, 16, {}).left(40));
    QVERIFY(!previews.icon(broken));
    QVERIFY(!previews.icon(QString()));
  }
};

QTEST_MAIN(TestPreviews)
#include "test_previews.moc"
