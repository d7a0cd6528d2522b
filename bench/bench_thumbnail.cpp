#include "core/thumbnail.h"
#include "testimages.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {

void writeThumbnailOf(benchmark::State& state, const QByteArray& png) {
  QTemporaryDir dir;
  const QString dest = dir.filePath(QStringLiteral("out.thumb.png"));
  for (auto _ : state) {
    Error e = writeThumbnail(dest, png);
    if (e) state.SkipWithError(qPrintable(e.message()));
  }
  state.SetBytesProcessed(state.iterations() * png.size());
}

void BM_WriteThumbnailPhoto4K(benchmark::State& state) {
  static const QByteArray png = testimages::photo();
  writeThumbnailOf(state, png);
}
void BM_WriteThumbnailScreenshot1080p(benchmark::State& state) {
  static const QByteArray png = testimages::screenshot();
  writeThumbnailOf(state, png);
}

}  // namespace

BENCHMARK(BM_WriteThumbnailPhoto4K)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteThumbnailScreenshot1080p)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_MAIN();
