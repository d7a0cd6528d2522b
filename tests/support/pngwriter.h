/*
 * Builds a PNG in memory. encode lays the pixels out as rows, wraps them in a zlib stream and
 * passes header, data and end marker in that order to chunk, which frames each with its length and
 * CRC. solid is the shortcut for a single colour.
 */
#pragma once
// A tiny uncompressed PNG encoder, so core tests can make exact images without a GUI
// library. Pixels are straight-alpha RGBA, row by row.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace testpng {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The subtraction gives an all-ones mask when the low bit is set, else zero, so the polynomial is
// applied without a branch.
inline std::uint32_t crc32(const QByteArray& data) {
  std::uint32_t c = 0xffffffffu;
  for (char ch : data) {
    c ^= std::uint8_t(ch);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void putBe32(QByteArray& out, std::uint32_t v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// The length counts data alone, while the CRC covers the four type bytes too.
inline void chunk(QByteArray& out, const char* type, const QByteArray& data) {
  putBe32(out, std::uint32_t(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  out.append(body);
  putBe32(out, crc32(body));
}

// width x height pixels of 8-bit RGBA.
inline QByteArray encode(int width, int height, const std::vector<Rgba>& pixels) {
  // pixels must hold at least width * height entries; the indexing is unchecked.
  QByteArray raw;
  for (int y = 0; y < height; ++y) {
    raw.append('\0');  // filter: none
    for (int x = 0; x < width; ++x) {
      const Rgba& p = pixels[std::size_t(y * width + x)];
      raw.append(char(p.r)).append(char(p.g)).append(char(p.b)).append(char(p.a));
    }
  }
  QByteArray z("\x78\x01", 2);  // zlib header, stored blocks only
  // A stored block holds at most 65535 bytes: 200x100 pixels give 80100 raw bytes, so blocks of
  // 65535 and 14565. The pos == 0 test still emits a final block when raw is empty.
  for (qsizetype pos = 0; pos < raw.size() || pos == 0;) {
    const qsizetype n = std::min<qsizetype>(65535, raw.size() - pos);
    const bool last = pos + n >= raw.size();
    z.append(char(last ? 1 : 0));
    // Length, then its complement, low byte first: 14565 becomes e5 38 1a c7.
    z.append(char(n & 0xff)).append(char(n >> 8)).append(char(~n & 0xff)).append(char((~n >> 8) & 0xff));
    z.append(raw.mid(pos, n));
    pos += n;
    if (last) break;
  }
  // Adler-32 runs over the raw rows, not the block headers, and is stored high byte first.
  std::uint32_t a = 1, b = 0;
  for (char ch : raw) {
    a = (a + std::uint8_t(ch)) % 65521;
    b = (b + a) % 65521;
  }
  putBe32(z, b << 16 | a);

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  putBe32(ihdr, std::uint32_t(width));
  putBe32(ihdr, std::uint32_t(height));
  // Eight bits per channel, colour type 6 (RGBA), no interlacing.
  ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

inline QByteArray solid(int width, int height, Rgba colour) {
  return encode(width, height, std::vector<Rgba>(std::size_t(width * height), colour));
}

}  // namespace testpng
