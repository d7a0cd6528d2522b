/*
 * Decodes, checks and encodes PNG data in memory through libspng. The row decoder checks the
 * header against the size limits, announces the format through start, then passes rows from top to
 * bottom to row; decodePng is built on it and gathers the rows into one buffer. checkPng decodes
 * everything but keeps just one row at a time. Failures come back as an Error that tests true, and
 * the context is released on every return path.
 */
#include "core/pngcodec.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using Ctx = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

Error pngError(const char* what, int code) {
  return Error(QStringLiteral("png %1: %2").arg(QLatin1String(what), QString::fromUtf8(spng_strerror(code))));
}

}  // namespace

namespace {

Error tooLarge(const spng_ihdr& ihdr) {
  return Error(
      QStringLiteral("png decode: image of %1 × %2 pixels is too large").arg(ihdr.width).arg(ihdr.height));
}

}  // namespace

Error decodePngRows(const QByteArray& png, bool rgbWhenOpaque,
                    const std::function<Error(const PngRowFormat&)>& start,
                    const std::function<void(const std::uint8_t* row)>& row) {
  Ctx ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return Error(QStringLiteral("png decode: out of memory"));
  // Chunks with a wrong checksum are used all the same; checkPng leaves the library's default
  // handling in place.
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
  // Metadata chunks are never used; cap them so a hostile file cannot make us buffer much.
  spng_set_chunk_limits(ctx.get(), 1 << 20, 8 << 20);
  if (int e = spng_set_png_buffer(ctx.get(), png.constData(), size_t(png.size())))
    return pngError("decode", e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return pngError("decode", e);
  // Widened before multiplying: 70000 × 70000 would overflow 32 bits.
  const std::uint64_t pixels = std::uint64_t(ihdr.width) * ihdr.height;
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  // An interlaced image has to be held whole, so it gets the limit for images kept in memory;
  // others need one row at a time.
  if (pixels > (interlaced ? kMaxImagePixels : kMaxStreamedPixels) || ihdr.width > kMaxImageSide ||
      ihdr.height > kMaxImageSide)
    return tooLarge(ihdr);

  bool opaque = false;
  // Three channels are used only if the caller asked, the colour type has no alpha and there is no
  // tRNS chunk.
  if (rgbWhenOpaque && ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE_ALPHA &&
      ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) {
    spng_trns trns{};
    const int e = spng_get_trns(ctx.get(), &trns);
    // SPNG_ECHUNKAVAIL is an answer, not a failure: the file has no tRNS chunk.
    if (e != 0 && e != SPNG_ECHUNKAVAIL) return pngError("decode", e);
    opaque = e == SPNG_ECHUNKAVAIL;
  }
  const PngRowFormat format{ihdr.width, ihdr.height, opaque ? 3 : 4};
  // Runs before any pixel memory is allocated here; an error from it ends the decode with no row
  // delivered.
  if (Error e = start(format)) return e;

  const int fmt = opaque ? SPNG_FMT_RGB8 : SPNG_FMT_RGBA8;
  const int flags = opaque ? 0 : SPNG_DECODE_TRNS;
  size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), fmt, &size)) return pngError("decode", e);
  // Both formats use 8 bits a channel, so this divides evenly: 100 × 50 in RGBA is 20000 bytes,
  // 400 a row.
  const size_t rowBytes = size / ihdr.height;
  if (interlaced) {
    // Interlaced rows are filled in over several passes, so none can be handed on before the whole
    // image is decoded.
    std::unique_ptr<std::uint8_t[]> whole(new (std::nothrow) std::uint8_t[size]);
    if (!whole) return Error(QStringLiteral("png decode: out of memory"));
    if (int e = spng_decode_image(ctx.get(), whole.get(), size, fmt, flags)) return pngError("decode", e);
    for (std::uint32_t y = 0; y < ihdr.height; ++y) row(whole.get() + y * rowBytes);
    return {};
  }
  std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[rowBytes]);
  if (!line) return Error(QStringLiteral("png decode: out of memory"));
  // With no buffer and the progressive flag this only prepares the decode; spng_decode_row then
  // produces the rows.
  if (int e = spng_decode_image(ctx.get(), nullptr, 0, fmt, flags | SPNG_DECODE_PROGRESSIVE))
    return pngError("decode", e);
  for (std::uint32_t y = 0; y < ihdr.height; ++y) {
    const int e = spng_decode_row(ctx.get(), line.get(), rowBytes);
    // The last row arrives together with SPNG_EOI and is still good; the same code any earlier is
    // an error.
    if (e != 0 && !(e == SPNG_EOI && y + 1 == ihdr.height)) return pngError("decode", e);
    // The next row overwrites this buffer, so the callback must copy what it wants to keep.
    row(line.get());
  }
  return {};
}

Result<RgbaImage> decodePng(const QByteArray& png, bool rgbWhenOpaque) {
  RgbaImage image;
  // Shared by the two callbacks: start sets rowBytes before the first row comes, and y counts rows
  // in the order they arrive.
  size_t rowBytes = 0, y = 0;
  const Error e = decodePngRows(
      png, rgbWhenOpaque,
      [&](const PngRowFormat& format) {
        // A non-interlaced image has only been held to kMaxStreamedPixels so far, but here all of
        // it is stored.
        if (std::uint64_t(format.width) * format.height > kMaxImagePixels)
          return Error(QStringLiteral("png decode: image of %1 × %2 pixels is too large")
                           .arg(format.width)
                           .arg(format.height));
        image.width = format.width;
        image.height = format.height;
        image.channels = format.channels;
        rowBytes = size_t(format.width) * size_t(format.channels);
        image.pixels.reset(new (std::nothrow) std::uint8_t[rowBytes * format.height]);
        return image.pixels ? Error() : Error(QStringLiteral("png decode: out of memory"));
      },
      [&](const std::uint8_t* row) { std::memcpy(image.pixels.get() + rowBytes * y++, row, rowBytes); });
  if (e) return e;
  return image;
}

Error checkPng(const QByteArray& png) {
  Ctx ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return Error(QStringLiteral("png decode: out of memory"));
  spng_set_chunk_limits(ctx.get(), 1 << 20, 8 << 20);
  if (int e = spng_set_png_buffer(ctx.get(), png.constData(), size_t(png.size())))
    return pngError("decode", e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return pngError("decode", e);
  // The stored format needs no conversion; a row is at most 8 bytes a pixel.
  size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size)) return pngError("decode", e);
  if (int e = spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
    return pngError("decode", e);
  const size_t rowSize = size / ihdr.height;
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[rowSize]);
  if (!row) return Error(QStringLiteral("png decode: out of memory"));
  int e = 0;
  // Each row overwrites the last, as only the way the loop ends matters: SPNG_EOI means every row
  // decoded, anything else is the error.
  do {
    e = spng_decode_row(ctx.get(), row.get(), rowSize);
  } while (e == 0);
  return e == SPNG_EOI ? Error() : pngError("decode", e);
}

Result<QByteArray> encodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                             int channels) {
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) return Error(QStringLiteral("png encode: out of memory"));
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // The fastest zlib level and a single fixed filter: quick to encode, at the price of larger
  // files.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int e = spng_set_ihdr(ctx.get(), &ihdr)) return pngError("encode", e);
  // Any channel count but 3 is treated as 4, matching the colour type above; pixels must hold that
  // many bytes, with no padding between rows.
  const size_t size = size_t(width) * height * (channels == 3 ? 3 : 4);
  // Finalizing writes the closing chunk, without which the buffer would not be a complete PNG.
  if (int e = spng_encode_image(ctx.get(), pixels, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return pngError("encode", e);
  size_t len = 0;
  int error = 0;
  // Ownership of the buffer passes to us, so it is copied and then released with free, not delete.
  void* buffer = spng_get_png_buffer(ctx.get(), &len, &error);
  if (!buffer) return pngError("encode", error);
  QByteArray out(static_cast<const char*>(buffer), qsizetype(len));
  std::free(buffer);
  return out;
}
