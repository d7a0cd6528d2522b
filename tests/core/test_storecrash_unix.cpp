// The store killed outright (kill -9) at random moments while it works: whatever moment
// it dies, "items.json" and "pinned.json" parse and every file an item in them names is
// there, whole.

#include "core/itemsjson.h"
#include "core/pngheader.h"
#include "core/store.h"
#include "storetest.h"
#include "testpng.h"

#include <signal.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstring>

using namespace storetest;

namespace {

// The child: adds texts and images over a limit of 10, pins and unpins, deletes, touches,
// clears and saves, as fast as it can, until it is killed.
[[noreturn]] void workUntilKilled(const QString& dir) {
  StorePtr store = open(dir);
  store->SetLimit(10);
  const QByteArray small = testpng::make(4, 4), large = testpng::make(800, 12);
  QRandomGenerator rng(quint32(QCoreApplication::applicationPid()));
  for (quint64 i = 0;; ++i) {
    const quint32 r = rng.bounded(100);
    const QString unique = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(i);
    if (r < 50) {
      (void)store->Add(textItem(unique));
    } else if (r < 80) {
      // Bytes after the end of a PNG are ignored by decoders: distinct content, same image.
      const QByteArray png = (r < 77 ? small : large) + unique.toLatin1();
      (void)store->Add(imageItem(png), png);
    } else if (const QList<ItemPtr> items = store->Search({}); r < 88 && !items.isEmpty()) {
      store->Delete(items[rng.bounded(int(items.size()))]->ID);
    } else if (r < 92 && !items.isEmpty()) {
      store->Touch(items[rng.bounded(int(items.size()))]->ID);
    } else if (r < 95 && !items.isEmpty()) {
      const ItemPtr& item = items[rng.bounded(int(items.size()))];
      if (item->Pinned)
        store->Unpin(item->ID);
      else
        store->Pin(item->ID);
    } else if (r < 96) {
      store->Clear();
    } else {
      store->Close();
    }
  }
}

}  // namespace

class TestStoreCrash : public QObject {
  Q_OBJECT
private slots:
  void killedAtRandom() {
    QTemporaryDir dir;
    QRandomGenerator rng(20260304);
    QElapsedTimer timer;
    timer.start();
    int kills = 0, listedImages = 0, pinnedImages = 0, saved = 0;
    QByteArray lastIndex;
    while (kills < 300 && timer.elapsed() < 40000) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--work-until-killed"), dir.path()});
      QVERIFY(child.waitForStarted());
      QThread::msleep(rng.bounded(5, 120));
      QVERIFY(child.state() == QProcess::Running);
      ::kill(pid_t(child.processId()), SIGKILL);
      QVERIFY(child.waitForFinished());
      ++kills;

      for (const QString& folder : {QStringLiteral("images"), QStringLiteral("pinned")}) {
        const QString name = folder == u"images" ? QStringLiteral("items.json") : QStringLiteral("pinned.json");
        const QByteArray bytes = readAll(dir.filePath(name));
        if (bytes.isEmpty()) continue;  // no save yet
        if (folder == u"images") {
          if (bytes != lastIndex) ++saved;
          lastIndex = bytes;
        }
        Result<QList<ItemPtr>> items = itemsjson::decode(bytes);
        QVERIFY2(items.ok(), qPrintable(QStringLiteral("after %1 kills: %2: %3")
                                            .arg(kills)
                                            .arg(name, items.error().message())));
        for (const ItemPtr& item : items.value()) {
          if (item->Image.isEmpty()) continue;
          ++listedImages;
          if (folder == u"pinned") ++pinnedImages;
          const QByteArray image = readAll(dir.filePath(folder + u'/' + item->Image));
          QVERIFY2(hashOf(kind::Image, image) == item->Hash,
                   qPrintable(QStringLiteral("after %1 kills: %2/%3 is missing or cut")
                                  .arg(kills)
                                  .arg(folder, item->Image)));
          const QByteArray thumb = readAll(dir.filePath(QStringLiteral("%1/%2.thumb.png").arg(folder, item->ID)));
          QVERIFY2(readPngHeader(thumb), qPrintable(QStringLiteral("after %1 kills: the preview of %2 is missing or cut")
                                                        .arg(kills)
                                                        .arg(item->ID)));
        }
      }
    }
    qInfo("%d kills in %lld ms, %d different indexes found, %d listed images checked (%d pinned)", kills,
          timer.elapsed(), saved, listedImages, pinnedImages);
    QVERIFY(kills >= 100);
    QVERIFY(listedImages > 0);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--work-until-killed") == 0)
    workUntilKilled(QString::fromLocal8Bit(argv[2]));
  TestStoreCrash test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_storecrash_unix.moc"
