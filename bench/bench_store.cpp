/*
 * Times decoding and encoding "items.json" on their own, then opening and saving a whole history
 * through the store. The generated items are encoded and written to one temporary folder per size,
 * at the first request and outside the timed loops. The benchmarks for that size then start from
 * the same file. The one that saves works on a copy, so the shared file keeps its content for the
 * others.
 */
#include "core/itemsjson.h"
#include "core/store.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {

// A history of n text items of about 3.5 KB each (2,500 make about 10 MB): prose-like words, some accented, a
// few with HTML, every source named.
QByteArray makeHistory(int n) {
  static const char* const words[] = {
      "the",      "clipboard", "report", "meeting", "café",       "über",           "naïve",  "data",
      "function", "return",    "España", "value",   "search",     "window",         "résumé", "quarterly",
      "budget",   "<div>",     "&amp;",  "42",      "2026-03-04", "https://x.org/a"};
  const int nWords = int(sizeof words / sizeof *words);
  std::uint32_t seed = 7;
  QList<ItemPtr> items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<Item>();
    // For i = 75 this gives "20260304T081515-00000000004b": the seconds repeat after 60 items, and
    // the hexadecimal number keeps the IDs apart.
    item->ID =
        QStringLiteral("20260304T0815%1-%2").arg(i % 60, 2, 10, QChar(u'0')).arg(i, 12, 16, QChar(u'0'));
    item->Kind = kind::Text;
    QString text;
    while (text.size() < 3300) {
      // Unsigned arithmetic wraps at 32 bits by definition, so the same words come out in every
      // run. The seed runs on from item to item, which makes their texts differ.
      seed = seed * 1664525u + 1013904223u;
      text += QString::fromUtf8(words[(seed >> 16) % nWords]);
      // The low five bits of this generator go through all 32 values before repeating, so exactly
      // every 32nd word ends a line. The word itself is picked from the high bits, which have a
      // far longer period.
      text += (seed & 0x1F) == 0 ? u'\n' : u' ';
    }
    item->Text = text;
    if (i % 10 == 0) item->HTML = QStringLiteral("<p>") + text.left(400) + QStringLiteral("</p>");
    item->Hash = hashOf(kind::Text, text.toUtf8());
    item->Source.Name = QStringLiteral("Editor %1").arg(i % 7);
    item->Source.Path = QStringLiteral("/usr/bin/editor%1").arg(i % 7);
    item->Created = Timestamp::now();
    items.append(std::move(item));
  }
  return itemsjson::encode(items);
}

// One history folder per size, made once.
const QString& historyDir(int n) {
  // A std::map leaves its entries in place when others are added, so a path returned for one size
  // stays valid after the next size is made.
  static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
  static std::map<int, QString> paths;
  auto& dir = dirs[n];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    QFile f(dir->filePath(QStringLiteral("items.json")));
    f.open(QIODevice::WriteOnly);
    f.write(makeHistory(n));
    f.close();
    paths[n] = dir->path();
  }
  return paths[n];
}

void BM_OpenStore(benchmark::State& state) {
  const QString& dir = historyDir(int(state.range(0)));
  const qint64 bytes = QFile(dir + QStringLiteral("/items.json")).size();
  for (auto _ : state) {
    Result<StorePtr> store = Store::OpenStore(dir);
    // A store that opens but holds fewer items counts as a failure too, as its time would be that
    // of a smaller history.
    if (!store.ok() || store.value()->Len() != state.range(0)) state.SkipWithError("OpenStore failed");
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = double(bytes) / 1e6;
}

// One save of the whole history: a change, then Close writes it on this thread.
void BM_Flush(benchmark::State& state) {
  QTemporaryDir copy;
  // Saving rewrites the history, so it is done in a folder of its own.
  QFile::copy(historyDir(int(state.range(0))) + QStringLiteral("/items.json"),
              copy.filePath(QStringLiteral("items.json")));
  Result<StorePtr> opened = Store::OpenStore(copy.path());
  if (!opened.ok()) {
    state.SkipWithError("OpenStore failed");
    return;
  }
  const StorePtr& store = opened.value();
  const QString id = store->Search({}).last()->ID;
  for (auto _ : state) {
    store->Touch(id);
    store->Close();
  }
}

// The parts of the two above: decoding and encoding "items.json" alone.
void BM_DecodeItemsJson(benchmark::State& state) {
  QFile f(historyDir(int(state.range(0))) + QStringLiteral("/items.json"));
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  // The bytes were read beforehand, so the disk has no part in this time; releasing the decoded
  // items does.
  for (auto _ : state) benchmark::DoNotOptimize(itemsjson::decode(bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_EncodeItemsJson(benchmark::State& state) {
  QFile f(historyDir(int(state.range(0))) + QStringLiteral("/items.json"));
  f.open(QIODevice::ReadOnly);
  const std::optional<QList<ItemPtr>> items = itemsjson::decode(f.readAll()).value();
  qint64 size = 0;
  // The size of the output, not of the file read, is the base of the byte rate below.
  for (auto _ : state) size = itemsjson::encode(items).size();
  state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

// Benchmarks run in the order registered here, so in a full run this one has the file of each size
// made.
BENCHMARK(BM_DecodeItemsJson)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeItemsJson)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStore)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flush)->Arg(2500)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
