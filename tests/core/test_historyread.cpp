// The history read ahead as the program reads it: on a thread of its own, started before
// the toolkit's application object exists.

#include "core/historyread.h"
#include "core/itemsjson.h"
#include "core/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {
std::filesystem::path g_dir;
HistoryReadAhead* g_ahead = nullptr;
QStringList g_messages;
constexpr int kItems = 3000;

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
  g_messages += message;
}

// A history long enough to be still decoding when the store opens.
void writeHistory(const std::filesystem::path& file, int items) {
  std::ofstream out(file);
  out << '[';
  for (int i = 0; i < items; ++i) {
    out << (i ? "," : "") << R"({"id":"20260304T081502-)" << i << R"(","kind":"text","text":"Read ahead )" << i
        << ' ' << std::string(4000, 'x') << R"(","hash":")" << i
        << R"(","source":{"name":""},"created":"2026-03-04T09:15:02Z"})";
  }
  out << ']';
}
}  // namespace

class TestHistoryRead : public QObject {
  Q_OBJECT
private slots:
  // The thread still reading when the application object was made must not have become the
  // toolkit's main thread, which would leave the program's own without its events.
  void applicationKeepsItsThread() {
    QCOMPARE(g_messages, QStringList());
    QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
  }

  void storeTakesTheRead() {
    Result<StorePtr> store = Store::OpenStore(QString::fromStdString(g_dir.string()), g_ahead);
    QVERIFY(store.ok());
    QCOMPARE(store.value()->Len(), kItems);
    QCOMPARE(store.value()->Search(QStringLiteral("AHEAD 2999")).size(), 1);
  }

  // The store opens while the read ahead still decodes: a limit set before the first use
  // applies once the list is in, after the orphan cleaning, as if it had opened later.
  void limitSetWhileDecoding() {
    const std::filesystem::path dir = g_dir / "pending";
    std::filesystem::create_directories(dir / "images");
    writeHistory(dir / "items.json", kItems);
    std::ofstream(dir / "images" / "stray.png") << "x";
    const QString folder = QString::fromStdString(dir.string());
    HistoryReadAhead ahead(folder + QStringLiteral("/items.json"));
    Result<StorePtr> opened = Store::OpenStore(folder, &ahead);
    QVERIFY(opened.ok());
    const StorePtr store = opened.value();
    store->SetLimit(10);
    QCOMPARE(store->Len(), 10);
    QCOMPARE(store->Search(QString()).front()->Text.left(12), QStringLiteral("Read ahead 0"));
    QVERIFY(!std::filesystem::exists(dir / "images" / "stray.png"));
    store->Close();
    QFile saved(folder + QStringLiteral("/items.json"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(itemsjson::decode(saved.readAll()).value().size(), 10);
  }
};

int main(int argc, char** argv) {
  // Nothing of the toolkit's before the read starts, as in the program's main; a history
  // large enough to be still in reading when the application object is made.
  qInstallMessageHandler(record);
  g_dir = std::filesystem::temp_directory_path() /
          ("vellumbox-historyread-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(g_dir);
  writeHistory(g_dir / "items.json", kItems);
  int status = 0;
  {
    HistoryReadAhead ahead(QString::fromStdString((g_dir / "items.json").string()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_ahead = &ahead;
    QCoreApplication app(argc, argv);
    TestHistoryRead test;
    status = QTest::qExec(&test, argc, argv);
  }
  std::filesystem::remove_all(g_dir);
  return status;
}

#include "test_historyread.moc"
