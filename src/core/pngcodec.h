#pragma once
// PNG decoding to and encoding from 8-bit RGBA (non-premultiplied), with a pixel limit
// checked before any pixel memory is allocated.

#include "core/error.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::unique_ptr<std::uint8_t[]> pixels;  // width * height * 4 bytes, rows top to bottom
};

// Images with more pixels than this are refused (16384 × 16384, 1 GiB of RGBA), and so
// are sides longer than 65535 pixels: the scaler's per-row buffers grow with the width.
inline constexpr std::uint64_t kMaxImagePixels = 16384ull * 16384ull;
inline constexpr std::uint32_t kMaxImageSide = 65535;

Result<RgbaImage> decodePng(const QByteArray& png);

// Encodes at zlib level 1 with the SUB filter: the fastest setting that still compresses.
Result<QByteArray> encodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
