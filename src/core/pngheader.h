#pragma once
// The size of a PNG image, read from its header without decoding the pixels.

#include <QByteArray>
#include <cstdint>
#include <optional>

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The header's width and height, or nothing when the bytes do not start a valid PNG.
std::optional<PngSize> readPngHeader(const QByteArray& png);
