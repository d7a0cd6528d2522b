#pragma once
// PNG decoding to and encoding from 8-bit RGBA (non-premultiplied; RGB on request for an
// image without transparency), with a pixel limit checked before any pixel memory is
// allocated.

#include "core/error.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 4;                        // 3 only when asked for and the image is opaque
  std::unique_ptr<std::uint8_t[]> pixels;  // width * height * channels bytes, rows top to bottom
};

// Images with more pixels than this are refused (16384 × 16384, 1 GiB of RGBA), and so
// are sides longer than 65535 pixels: the scaler's per-row buffers grow with the width.
inline constexpr std::uint64_t kMaxImagePixels = 16384ull * 16384ull;
inline constexpr std::uint32_t kMaxImageSide = 65535;

// rgbWhenOpaque: an image with neither an alpha channel nor a transparent colour comes
// as RGB, saving the work and memory of an alpha that is 255 everywhere.
Result<RgbaImage> decodePng(const QByteArray& png, bool rgbWhenOpaque = false);

// Decodes every row without keeping the pixels: success when the whole image decodes,
// checksums included. Needs only one row of memory.
Error checkPng(const QByteArray& png);

// Encodes 8-bit RGBA (channels 4) or RGB (channels 3) at zlib level 1 with the SUB filter:
// the fastest setting that still compresses.
Result<QByteArray> encodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                             int channels = 4);
