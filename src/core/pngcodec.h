#pragma once
// PNG decoding to and encoding from 8-bit RGBA (non-premultiplied; RGB on request for an
// image without transparency), whole or row by row, with pixel limits checked before any
// pixel memory is allocated.

#include "core/error.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 4;                        // 3 only when asked for and the image is opaque
  std::unique_ptr<std::uint8_t[]> pixels;  // width * height * channels bytes, rows top to bottom
};

// Decoding a whole image holds all its pixels: more than this is refused (8192 × 8192,
// 256 MiB of RGBA).
inline constexpr std::uint64_t kMaxImagePixels = 8192ull * 8192ull;
// Row by row only one row is held, so the bound is the time it takes (16384 × 16384) and
// the length of a row (65535 pixels).
inline constexpr std::uint64_t kMaxStreamedPixels = 16384ull * 16384ull;
inline constexpr std::uint32_t kMaxImageSide = 65535;

// rgbWhenOpaque: an image with neither an alpha channel nor a transparent colour comes
// as RGB, saving the work and memory of an alpha that is 255 everywhere.
Result<RgbaImage> decodePng(const QByteArray& png, bool rgbWhenOpaque = false);

struct PngRowFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 4;
};
// Decodes png one row at a time, top to bottom: start gets the size and format first and
// may refuse it with an error; row then gets each row (width * channels bytes, valid during
// the call). An interlaced image, whose rows are complete only at its last pass, is
// decoded whole first, within kMaxImagePixels.
Error decodePngRows(const QByteArray& png, bool rgbWhenOpaque,
                    const std::function<Error(const PngRowFormat&)>& start,
                    const std::function<void(const std::uint8_t* row)>& row);

// Decodes every row without keeping the pixels: success when the whole image decodes,
// checksums included. Needs only one row of memory.
Error checkPng(const QByteArray& png);

// Encodes 8-bit RGBA (channels 4) or RGB (channels 3) at zlib level 1 with the SUB filter:
// the fastest setting that still compresses.
Result<QByteArray> encodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                             int channels = 4);
