// The store's image files on a disk that fills up: an image whose write fails leaves no
// file behind, and a preview lost or cut short is made again from its image.

#include "core/files.h"
#include "core/pngheader.h"
#include "core/store.h"
#include "core/thumbnail.h"
#include "storetest.h"
#include "testpng.h"

#include <sys/resource.h>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace storetest;

class TestStoreDisk : public QObject {
  Q_OBJECT

  static QStringList images(const StorePtr& store) {
    return QDir(store->dir() + QStringLiteral("/images")).entryList(QDir::Files);
  }

private slots:
  // Files of this process cannot grow past the cap while the image is written, as on a
  // disk that is full (cap 0) or fills up on the way: nothing is added and no file stays.
  void failedImageWriteLeavesNothing_data() {
    QTest::addColumn<int>("cap");
    QTest::newRow("disk full: empty file") << 0;
    QTest::newRow("fills up: cut file") << 4096;
  }
  void failedImageWriteLeavesNothing() {
    QFETCH(int, cap);
    QTemporaryDir dir;
    StorePtr store = open(dir.filePath(QStringLiteral("history")));
    const QByteArray png = testpng::make(300, 300);
    QVERIFY(png.size() > 4096);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const rlimit limit{rlim_t(cap), saved.rlim_max};
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    const Error e = store->Add(imageItem(png), png);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QVERIFY(e);
    QCOMPARE(store->Len(), 0);
    QCOMPARE(images(store), QStringList());
  }

  // A preview missing, empty or cut short is made again from the image, at its size.
  void previewMadeAgain_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("missing") << "missing";
    QTest::newRow("empty") << "empty";
    QTest::newRow("cut") << "cut";
  }
  void previewMadeAgain() {
    QFETCH(QString, damage);
    QTemporaryDir dir;
    StorePtr store = open(dir.filePath(QStringLiteral("history")));
    const QByteArray png = testpng::make(1000, 500);
    Item item = imageItem(png);
    const QString id = item.ID;
    QVERIFY(!store->Add(item, png));
    const QString thumb = store->thumbPath(*store->Get(id));
    const QByteArray whole = files::readFile(thumb).value();
    if (damage == u"missing") QVERIFY(QFile::remove(thumb));
    if (damage == u"empty") QVERIFY(!files::writeFile(thumb, {}));
    if (damage == u"cut") QVERIFY(!files::writeFile(thumb, whole.left(whole.size() / 2)));

    const Error e = store->RemakeThumbnail(id);
    QVERIFY2(!e, qPrintable(e.message()));
    const QByteArray remade = files::readFile(thumb).value();
    QVERIFY(!checkPng(remade));
    const std::optional<PngSize> size = readPngHeader(remade);
    QVERIFY(size);
    QCOMPARE(QSize(int(size->width), int(size->height)), thumbnailSize(1000, 500));
    QCOMPARE(images(store).size(), 2);  // no temporary file left
  }

  // No preview for an item that has gone, nor one whose image has.
  void noPreviewWithoutItsImage() {
    QTemporaryDir dir;
    StorePtr store = open(dir.filePath(QStringLiteral("history")));
    const QByteArray png = testpng::make(900, 900);
    Item gone = imageItem(png), lost = imageItem(png + "x");
    QVERIFY(!store->Add(gone, png));
    QVERIFY(!store->Add(lost, png + "x"));
    const QString goneThumb = store->thumbPath(*store->Get(gone.ID));
    QVERIFY(store->Delete(gone.ID));
    QFile::remove(goneThumb);
    QVERIFY(store->RemakeThumbnail(gone.ID));
    QVERIFY(!QFile::exists(goneThumb));

    const ItemPtr stored = store->Get(lost.ID);
    QVERIFY(QFile::remove(store->imagePath(stored->Image)));
    QVERIFY(QFile::remove(store->thumbPath(*stored)));
    QVERIFY(store->RemakeThumbnail(lost.ID));
    QVERIFY(!QFile::exists(store->thumbPath(*stored)));
    QVERIFY(store->RemakeThumbnail(QStringLiteral("no such item")));
  }
};

QTEST_GUILESS_MAIN(TestStoreDisk)
#include "test_storedisk_unix.moc"
