#pragma once
// Catmull-Rom scaling of non-premultiplied 8-bit RGBA, or of RGB (no alpha at all). The
// one place that knows which resampling library is in use.

#include <cstdint>

// Scales the whole source onto the destination, replacing its pixels. Rows are packed
// (width * 4 bytes). Returns false when the library could not run (out of memory).
bool resizeRgba(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
                int dstHeight);
// The same for packed RGB (width * 3 bytes), a quarter less work.
bool resizeRgb(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int dstWidth,
               int dstHeight);
