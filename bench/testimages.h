#pragma once
// Generated benchmark inputs, so no large binaries live in the repository: a photo-like
// image (smooth gradients with sensor-like noise, which compresses badly) and a
// screenshot-like one (flat panels, lines of small glyphs).

#include "core/pngcodec.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testimages {

inline QByteArray photo(std::uint32_t w = 3840, std::uint32_t h = 2160) {
  std::vector<std::uint8_t> rgba(size_t(w) * h * 4);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      const double fx = double(x) / w, fy = double(y) / h;
      const double r = 128 + 100 * std::sin(fx * 6.1 + fy * 2.3);
      const double g = 120 + 90 * std::cos(fx * 3.7 - fy * 4.1);
      const double b = 110 + 80 * std::sin((fx + fy) * 5.3);
      std::uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(std::clamp(int(r) + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(int(g) + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(b) + noise, 0, 255));
      p[3] = 255;
    }
  return encodePng(rgba.data(), w, h).value();
}

inline QByteArray screenshot(std::uint32_t w = 1920, std::uint32_t h = 1080) {
  std::vector<std::uint8_t> rgba(size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t v = 245;
      std::uint8_t r, g, b;
      if (y < 40) {
        r = 40, g = 44, b = 52;  // title bar
      } else if (x < 260) {
        r = g = b = 230;  // side panel
        if (y % 32 > 8 && y % 32 < 22 && x > 20 && x < 200 && (x * 7 + y / 32 * 13) % 11 < 7) r = g = b = 60;
      } else {
        r = g = b = v;
        // Lines of text: glyph-like strokes in rows 18 pixels apart.
        const std::uint32_t row = (y - 40) % 18;
        if (row > 3 && row < 14 && x > 300 && x < w - 80 && ((x / 7) % 9 != 0) &&
            ((x * 31 + y * 17 + (x / 7) * 5) % 5 < 2))
          r = g = b = 30;
        if (x > 1500 && x < 1800 && y > 200 && y < 420) r = 66, g = 133, b = 244;  // a button-like block
      }
      std::uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  return encodePng(rgba.data(), w, h).value();
}

}  // namespace testimages
