#pragma once
// PNG files for tests, made with the program's own encoder.

#include "core/pngcodec.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <functional>
#include <vector>

namespace testpng {

using Pixel = std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>;  // 0xRRGGBBAA

inline QByteArray make(std::uint32_t w, std::uint32_t h, const Pixel& pixel) {
  std::vector<std::uint8_t> rgba(size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t p = pixel(x, y);
      std::uint8_t* o = &rgba[(size_t(y) * w + x) * 4];
      o[0] = std::uint8_t(p >> 24), o[1] = std::uint8_t(p >> 16), o[2] = std::uint8_t(p >> 8),
      o[3] = std::uint8_t(p);
    }
  Result<QByteArray> png = encodePng(rgba.data(), w, h);
  return png.ok() ? png.value() : QByteArray();
}

// A pattern with some structure, so scaled output is not trivially uniform.
inline QByteArray make(std::uint32_t w, std::uint32_t h) {
  return make(w, h, [](std::uint32_t x, std::uint32_t y) {
    return (x * 7 & 0xFF) << 24 | (y * 3 & 0xFF) << 16 | ((x ^ y) & 0xFF) << 8 | 0xFF;
  });
}

inline std::uint32_t crc32(const QByteArray& data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A PNG whose header claims w × h (interlaced when asked); its pixel data is a token, so
// only a decoder that allocates before checking the size would get far with it.
inline QByteArray headerOnly(std::uint32_t w, std::uint32_t h, bool interlaced = false) {
  auto chunk = [](const char* type, const QByteArray& body) {
    QByteArray c;
    std::uint32_t len = qToBigEndian(std::uint32_t(body.size()));
    c.append(reinterpret_cast<const char*>(&len), 4);
    QByteArray typed = QByteArray(type) + body;
    c += typed;
    std::uint32_t crc = qToBigEndian(crc32(typed));
    c.append(reinterpret_cast<const char*>(&crc), 4);
    return c;
  };
  QByteArray ihdr;
  std::uint32_t bw = qToBigEndian(w), bh = qToBigEndian(h);
  ihdr.append(reinterpret_cast<const char*>(&bw), 4);
  ihdr.append(reinterpret_cast<const char*>(&bh), 4);
  ihdr += QByteArray("\x08\x06\x00\x00", 4);
  ihdr += char(interlaced ? 1 : 0);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray("\x78\x01", 2)) +
         chunk("IEND", {});
}

}  // namespace testpng
