/*
 * Times making a preview file from PNG bytes held in memory, for a generated photo and a generated
 * screenshot. One template holds the timed loop and takes the preview function as its argument, so
 * both ways of making a preview run under the same harness on the same inputs. The benchmarks that
 * use the library resampler exist only where its header is found.
 */
#include "core/files.h"
#include "core/pngcodec.h"
#include "core/thumbnail.h"
#include "testimages.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>
#include <vector>

// The preview as it was made before it was scaled row by row: the whole image decoded,
// then the library resampler. Here only to be timed side by side with writeThumbnail.
#if __has_include(<stb_image_resize.h>)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#define WHOLE_IMAGE_REFERENCE 1

namespace {
Error wholeImageThumbnail(const QString& destination, const QByteArray& png) {
  Result<RgbaImage> decoded = decodePng(png, false);
  if (!decoded.ok()) return decoded.error();
  const RgbaImage& image = decoded.value();
  const QSize size = thumbnailSize(image.width, image.height);
  std::vector<std::uint8_t> out(size_t(size.width()) * size.height() * 4);
  // Channel 3 is alpha and the flags are 0, so colours are weighted by alpha while filtering. The
  // linear colour space filters the byte values as they are, with no sRGB conversion.
  stbir_resize_uint8_generic(image.pixels.get(), int(image.width), int(image.height), int(image.width) * 4,
                             out.data(), size.width(), size.height(), size.width() * 4, 4, 3, 0,
                             STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
  Result<QByteArray> encoded =
      encodePng(out.data(), std::uint32_t(size.width()), std::uint32_t(size.height()));
  if (!encoded.ok()) return encoded.error();
  return files::replaceFile(destination, destination + QStringLiteral(".tmp"), encoded.value());
}
}  // namespace
#endif

namespace {

template <Error (*make)(const QString&, const QByteArray&)>
void thumbnailOf(benchmark::State& state, const QByteArray& png) {
  QTemporaryDir dir;
  const QString dest = dir.filePath(QStringLiteral("out.thumb.png"));
  for (auto _ : state) {
    Error e = make(dest, png);
    if (e) state.SkipWithError(qPrintable(e.message()));
  }
  // Throughput counts the compressed PNG bytes, not the decoded pixels, so compare rates only
  // between runs on the same input.
  state.SetBytesProcessed(state.iterations() * png.size());
}

// Built on the first call and kept; callers pass it as an argument, so generating it stays outside
// the timed loop.
const QByteArray& photo() {
  static const QByteArray png = testimages::photo();
  return png;
}
const QByteArray& screenshot() {
  static const QByteArray png = testimages::screenshot();
  return png;
}

void BM_WriteThumbnailPhoto4K(benchmark::State& state) {
  thumbnailOf<writeThumbnail>(state, photo());
}
void BM_WriteThumbnailScreenshot1080p(benchmark::State& state) {
  thumbnailOf<writeThumbnail>(state, screenshot());
}
// The photo has 3840 × 2160 = 8,294,400 pixels, four times the screenshot's, and is timed for at
// least 2 s instead of 1.
BENCHMARK(BM_WriteThumbnailPhoto4K)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WriteThumbnailScreenshot1080p)->Unit(benchmark::kMillisecond)->MinTime(1);

#ifdef WHOLE_IMAGE_REFERENCE
void BM_WholeImageReferencePhoto4K(benchmark::State& state) {
  thumbnailOf<wholeImageThumbnail>(state, photo());
}
void BM_WholeImageReferenceScreenshot1080p(benchmark::State& state) {
  thumbnailOf<wholeImageThumbnail>(state, screenshot());
}
BENCHMARK(BM_WholeImageReferencePhoto4K)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WholeImageReferenceScreenshot1080p)->Unit(benchmark::kMillisecond)->MinTime(1);
#endif

}  // namespace

BENCHMARK_MAIN();
