// A copied image: its header, its whole decoding and its preview. What decodes has the
// header's size, and a preview that is a PNG of the size the header promises.

#include "core/pngcodec.h"
#include "core/pngheader.h"
#include "core/thumbnail.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QByteArray png(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<PngSize> header = readPngHeader(png);
  if (!header) return 0;
  // Vast images only cost time here: their limits are checked before any decoding.
  const bool small = std::uint64_t(header->width) * header->height <= (1u << 22);
  Result<RgbaImage> whole = small ? decodePng(png, size % 2 == 0) : Result<RgbaImage>(Error(QString()));
  if (whole.ok() && (whole.value().width != header->width || whole.value().height != header->height)) std::abort();
  if (!small) return 0;
  Result<QByteArray> preview = thumbnailBytes(png);
  if (!preview.ok()) return 0;
  const std::optional<PngSize> out = readPngHeader(preview.value());
  const QSize expected = thumbnailSize(header->width, header->height);
  if (!out || qint64(out->width) != expected.width() || qint64(out->height) != expected.height()) std::abort();
  return 0;
}
