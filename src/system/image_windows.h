#pragma once
// Pixels between the Win32 units and PNG: WIC encodes and decodes, and device-independent
// bitmaps (the clipboard's) are read and written here.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sys::win {

// Straight (not premultiplied) BGRA, top row first.
struct Pixels {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> bgra;
};

// Empty on failure. Both set up COM for the calling thread when it has none.
std::vector<std::uint8_t> encodePng(const Pixels& pixels);
Pixels decodePng(const std::uint8_t* png, std::size_t size);

// A packed bitmap as the clipboard holds it: the header (classic or version 5), any colour
// table or masks, then the rows. Only the bytes given are read; empty pixels when they do
// not hold a whole uncompressed bitmap. keepAlpha: take the alpha of a version 5 header's
// alpha mask; otherwise the picture is opaque.
Pixels pixelsFromDib(const std::uint8_t* dib, std::size_t size, bool keepAlpha);
// A version 5 bitmap, 32 bits with an alpha mask, bottom row first as readers expect.
std::vector<std::uint8_t> dibV5FromPixels(const Pixels& pixels);

}  // namespace sys::win
