// The sync service between a store and the folder: a start that merges a large shared
// history into an empty store, a local copy until its line is in the log, and another
// device's line until the store holds it.

#include "app/sync/syncservice.h"
#include "support/textitem.h"
#include "sync/folder.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

namespace {

const KdfCost kCheap{1, 64 * 1024};
const QByteArray kPass = QByteArrayLiteral("pass");

// Runs the event loop until done says so; false after 10 s.
template <class F>
bool spinUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(200);
  }
  return true;
}

struct Machine {
  QTemporaryDir data;
  StorePtr store = Store::OpenStore(data.filePath(QStringLiteral("history"))).value();
  SettingsStorePtr settings = SettingsStore::OpenSettings(data.filePath(QStringLiteral("settings.json")));
  SyncService sync{store, settings, data.path()};
  Machine() { sync.setKdfCost(kCheap); }
  bool start(const QString& folder) {
    sync.start(folder, kPass);
    return spinUntil([&] { return sync.status().state == SyncStatus::State::Running; });
  }
};

// n events from devices b, c and d over about n/5 contents, as a long shared use makes.
void fillFolder(const QString& dir, int n) {
  QRandomGenerator rng(7);
  const QStringList devices{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
  QList<SyncEvent> byDevice[3];
  Timestamp seen = Timestamp::now().plusSeconds(-n);
  for (int i = 0; i < n; ++i) {
    const int d = int(rng.bounded(3));
    seen = nextStamp(seen.plusSeconds(1), seen);
    const QString text =
        QStringLiteral("copied text number %1 with some words around it").arg(rng.bounded(n / 5 + 1));
    SyncEvent e;
    e.device = devices[d];
    e.at = seen;
    e.hash = hashOf(kind::Text, text.toUtf8());
    if (rng.bounded(10) < 7) {
      e.op = SyncEvent::Op::Add, e.kind = kind::Text, e.text = text;
      e.source = SourceApp{QStringLiteral("Editor"), QStringLiteral("org.editor"), {}, {}, {}};
    } else {
      e.op = SyncEvent::Op::Use;
    }
    byDevice[d] += e;
  }
  for (int d = 0; d < 3; ++d) SyncFolder::open(dir, devices[d], kPass, kCheap).value()->append(byDevice[d]);
}

// From start to Running, with the merged history (500 items) in the store.
void BM_StartMerge(benchmark::State& state) {
  QTemporaryDir folder;
  fillFolder(folder.path(), int(state.range(0)));
  qsizetype items = 0;
  for (auto _ : state) {
    Machine m;
    if (!m.start(folder.path())) state.SkipWithError("did not start");
    items = m.store->Len();
    state.PauseTiming();
    m.sync.stop();
    state.ResumeTiming();
  }
  state.counters["items"] = double(items);
}
BENCHMARK(BM_StartMerge)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

qint64 logBytes(const QString& folder) {
  qint64 total = 0;
  const QDir devices(folder + QStringLiteral("/devices"));
  for (const QString& id : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QFileInfo& f : QDir(devices.filePath(id)).entryInfoList(QDir::Files)) total += f.size();
  return total;
}

// A copy into the store until its line is in this device's log.
void BM_AppendLatency(benchmark::State& state) {
  QTemporaryDir folder;
  Machine m;
  if (!m.start(folder.path())) state.SkipWithError("did not start");
  int i = 0;
  for (auto _ : state) {
    const qint64 before = logBytes(folder.path());
    m.store->Add(textItem(QStringLiteral("copy %1").arg(i++)));
    if (!spinUntil([&] { return logBytes(folder.path()) > before; })) state.SkipWithError("never appended");
  }
}
BENCHMARK(BM_AppendLatency)->Unit(benchmark::kMillisecond)->Iterations(20);

// Another device's line, from its append until the store holds the copy, beside a shared
// history of range(0) events.
void BM_RemoteToStore(benchmark::State& state) {
  QTemporaryDir folder;
  if (state.range(0) > 0) fillFolder(folder.path(), int(state.range(0)));
  Machine m;
  if (!m.start(folder.path())) state.SkipWithError("did not start");
  auto other = SyncFolder::open(folder.path(), QStringLiteral("other"), kPass, kCheap).value();
  int i = 0;
  for (auto _ : state) {
    SyncEvent e;
    e.op = SyncEvent::Op::Add;
    e.kind = kind::Text;
    e.text = QStringLiteral("remote copy %1").arg(i++);
    e.hash = hashOf(kind::Text, e.text.toUtf8());
    e.at = Timestamp::now();
    other->append({e});
    // At the limit the count stays the same: the newest item tells.
    if (!spinUntil([&] {
          const QList<ItemPtr> items = m.store->Search({});
          return !items.isEmpty() && items.first()->Hash == e.hash;
        }))
      state.SkipWithError("never arrived");
  }
}
BENCHMARK(BM_RemoteToStore)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
