/*
 * Gives a PNG's width and height by having libspng parse the header from memory, or nothing at the
 * first call that fails; the context frees itself on each return.
 */
#include "core/pngheader.h"

#include <spng.h>

#include <memory>

std::optional<PngSize> readPngHeader(const QByteArray& png) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return std::nullopt;
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  if (spng_set_png_buffer(ctx.get(), png.constData(), size_t(png.size())) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  return PngSize{ihdr.width, ihdr.height};
}
