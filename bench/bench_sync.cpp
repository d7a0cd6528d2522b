// The shared history: merging many devices' events at start, and what the folder costs on
// disk per copied item.

#include "sync/folder.h"
#include "sync/merge.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const qint64 kBase = 1772612102;

// n events from three devices over a history of about n/5 contents: mostly copies, then
// uses, pins, deletes and a rare clear, each device stamping after what it last saw.
QList<SyncEvent> threeDevices(int n) {
  QRandomGenerator rng(7);
  const QStringList devices{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  QList<SyncEvent> out;
  out.reserve(n);
  Timestamp seen = Timestamp::fromUnix(kBase);
  qint64 clock[3] = {0, 30, -30};
  for (int i = 0; i < n; ++i) {
    const int d = int(rng.bounded(3));
    clock[d] += rng.bounded(1, 10);
    seen = nextStamp(Timestamp::fromUnix(kBase + clock[d]), seen);
    const QString text =
        QStringLiteral("copied text number %1 with some words around it").arg(rng.bounded(n / 5 + 1));
    SyncEvent e;
    e.device = devices[d];
    e.at = seen;
    e.hash = hashOf(kind::Text, text.toUtf8());
    const int roll = int(rng.bounded(1000));
    if (roll < 600) {
      e.op = SyncEvent::Op::Add, e.kind = kind::Text, e.text = text;
      e.source = SourceApp{QStringLiteral("Editor"), QStringLiteral("org.editor"), {}, {}, {}};
    } else if (roll < 850) {
      e.op = SyncEvent::Op::Use;
    } else if (roll < 900) {
      e.op = SyncEvent::Op::Pin;
    } else if (roll < 950) {
      e.op = SyncEvent::Op::Unpin;
    } else if (roll < 999) {
      e.op = SyncEvent::Op::Delete, e.upTo = seen.plusSeconds(-5);
    } else {
      e.op = SyncEvent::Op::Clear, e.hash.clear(), e.upTo = seen.plusSeconds(-3000);
    }
    out += e;
  }
  return out;
}

void BM_MergeThreeDevices(benchmark::State& state) {
  const QList<SyncEvent> events = threeDevices(int(state.range(0)));
  qsizetype shown = 0;
  for (auto _ : state) {
    const SyncHistory h = mergeHistory({}, QStringLiteral("a"), events, {500, 0, {}});
    shown = h.items.size() + h.pinned.size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["items"] = double(shown);
}
BENCHMARK(BM_MergeThreeDevices)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading and opening the sealed logs of three devices, then merging: a start.
void BM_ReadFolderThreeDevices(benchmark::State& state) {
  QTemporaryDir dir;
  const QList<SyncEvent> events = threeDevices(int(state.range(0)));
  const KdfCost cheap{1, 64 * 1024};
  for (const QString& d : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
    QList<SyncEvent> own;
    for (const SyncEvent& e : events)
      if (e.device == d) own += e;
    SyncFolder::open(dir.path(), d, "pass", cheap).value()->append(own);
  }
  auto reader = SyncFolder::open(dir.path(), QStringLiteral("a"), "pass", cheap).value();
  for (auto _ : state) {
    const FolderRead read = reader->read();
    benchmark::DoNotOptimize(mergeHistory({}, QStringLiteral("a"), read.events, {500, 0, {}}));
  }
}
BENCHMARK(BM_ReadFolderThreeDevices)->Arg(10000)->Unit(benchmark::kMillisecond);

qint64 bytesUnder(const QString& path) {
  qint64 total = 0;
  for (QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    total += QFileInfo(it.next()).size();
  return total;
}

// The log's bytes per copied item of a typical text (about 60 characters, an application),
// as appended, and after compaction once each was used ten times.
void BM_LogSizePerItem(benchmark::State& state) {
  const int n = int(state.range(0));
  double appended = 0, compacted = 0;
  for (auto _ : state) {
    QTemporaryDir dir;
    auto f = SyncFolder::open(dir.path(), QStringLiteral("a"), "pass", {1, 64 * 1024}).value();
    QList<SyncEvent> adds, uses;
    for (int i = 0; i < n; ++i) {
      SyncEvent e;
      e.op = SyncEvent::Op::Add;
      e.kind = kind::Text;
      e.text = QStringLiteral("a line copied from a terminal, number %1, with a path /tmp/x").arg(i);
      e.hash = hashOf(kind::Text, e.text.toUtf8());
      e.at = Timestamp::fromUnix(kBase + i, 123456789);
      e.source = SourceApp{QStringLiteral("Terminal"),
                           QStringLiteral("org.terminal"),
                           QStringLiteral("/usr/bin/term"),
                           {},
                           {}};
      adds += e;
      for (int u = 1; u <= 10; ++u) {
        SyncEvent use;
        use.op = SyncEvent::Op::Use;
        use.hash = e.hash;
        use.at = e.at.plusSeconds(n + u * n);
        uses += use;
      }
    }
    f->append(adds);
    const QString devices = dir.filePath(QStringLiteral("devices"));
    appended = double(bytesUnder(devices)) / n;
    f->append(uses);
    f->compact(n);
    compacted = double(bytesUnder(devices)) / n;
  }
  state.counters["bytes_per_item"] = appended;
  state.counters["compacted_bytes_per_item_after_10_uses"] = compacted;
}
BENCHMARK(BM_LogSizePerItem)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The key from the passphrase at the cost a new folder gets: paid once per start.
void BM_DeriveKeyInteractive(benchmark::State& state) {
  const QByteArray salt(16, 's');
  for (auto _ : state)
    benchmark::DoNotOptimize(SyncKey::derive("a passphrase", salt, KdfCost::interactive()).ok());
}
BENCHMARK(BM_DeriveKeyInteractive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
