// The credential scan the capture task runs on every copied text, against the content
// digest the same task computes anyway: a 10 MiB copy (of which the scan reads 64 KiB),
// a 64 KiB one, a short one, and code full of "token"/"password" words whose values the
// entropy check has to look at.

#include "core/item.h"
#include "core/secrets.h"

#include <benchmark/benchmark.h>
#include <QByteArray>

namespace {

QByteArray prose(qsizetype bytes) {
  static const char* const words[] = {"the", "clipboard", "report", "café", "über", "function", "return",
                                      "https://example.org/a?b=c", "550e8400-e29b-41d4-a716-446655440000",
                                      "value", "window", "2026-03-04"};
  QByteArray out;
  out.reserve(bytes + 64);
  std::uint32_t seed = 11;
  while (out.size() < bytes) {
    seed = seed * 1664525u + 1013904223u;
    out += words[(seed >> 16) % (sizeof words / sizeof *words)];
    out += (seed & 0x1F) == 0 ? '\n' : ' ';
  }
  out.truncate(bytes);
  return out;
}

QByteArray code(qsizetype bytes) {
  QByteArray out;
  for (int i = 0; out.size() < bytes; ++i)
    out += "  token: ${TOKEN_" + QByteArray::number(i) + "}\n  password = getenv(\"PASSWORD\");\n";
  out.truncate(bytes);
  return out;
}

void BM_Detect(benchmark::State& state, const QByteArray& text) {
  for (auto _ : state) benchmark::DoNotOptimize(secrets::detect(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * std::min<int64_t>(text.size(), secrets::kScanBytes));
}

void BM_Digest(benchmark::State& state, const QByteArray& text) {
  for (auto _ : state) benchmark::DoNotOptimize(hashOf(kind::Text, text));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

const QByteArray k10MiB = prose(10 << 20), k64KiB = prose(64 << 10), kShort = prose(200), kCode = code(64 << 10);

}  // namespace

BENCHMARK_CAPTURE(BM_Detect, prose_10MiB, k10MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, prose_64KiB, k64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, prose_200B, kShort)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, assignments_64KiB, kCode)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Digest, prose_10MiB, k10MiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
