/*
 * Picks an accent colour from an encoded icon. dominantColor decodes the bytes to premultiplied
 * pixels, samples them on a grid and sorts the colourful ones by hue into buckets that sum
 * weighted RGB. The heaviest bucket's mean goes through hsl, has its saturation and lightness
 * clamped, and comes back as hex through hslHex.
 */
#include "core/color.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kBuckets = 24;
const QString kGreyAccent = QStringLiteral("#5b6472");

// A decoded image as alpha-premultiplied 16-bit channels (0 to 65535).
struct Image16 {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint32_t, 4>> pixels;  // r, g, b, a
};

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

// Decoders hand out straight alpha; the thresholds below are defined on premultiplied
// 16-bit values, so convert exactly: widen 8-bit by 0x101, then scale by alpha with
// truncating integer arithmetic.
bool decode(const QByteArray& bytes, Image16& out) {
  if (bytes.isEmpty() || bytes.size() > INT32_MAX) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.constData());
  const int len = int(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (stbi_is_16_bit_from_memory(data, len)) {
    std::unique_ptr<stbi_us, StbFree> px(stbi_load_16_from_memory(data, len, &w, &h, &channels, 4));
    if (!px || w <= 0 || h <= 0) return false;
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
      const stbi_us* p = px.get() + 4 * i;
      const std::uint32_t a = p[3];
      // The largest product, 65535 * 65535, still fits in 32 unsigned bits.
      out.pixels[i] = {p[0] * a / 0xffff, p[1] * a / 0xffff, p[2] * a / 0xffff, a};
    }
  } else {
    std::unique_ptr<stbi_uc, StbFree> px(stbi_load_from_memory(data, len, &w, &h, &channels, 4));
    if (!px || w <= 0 || h <= 0) return false;
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
      const stbi_uc* p = px.get() + 4 * i;
      const std::uint32_t a8 = p[3];
      // For example c = 128 with a8 = 128: 0x8080 is 32896, and 32896 * 128 / 255 gives 16512.
      auto premul = [a8](std::uint32_t c) { return (c | c << 8) * a8 / 0xff; };
      out.pixels[i] = {premul(p[0]), premul(p[1]), premul(p[2]), a8 | a8 << 8};
    }
  }
  out.width = w;
  out.height = h;
  return true;
}

}  // namespace

Hsl hsl(double r, double g, double b) {
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  // Greys leave here, before d = 0 would be divided by.
  if (max == min) return {0, 0, l};
  const double d = max - min;
  const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  double h;
  if (max == r) {
    // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, a hue of about
    // 0.92.
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (max == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h / 6, s, l};
}

// Each channel is the same curve read at its own offset n. For (0, 1, 0.5), n = 0 gives 1 and n =
// 8 and 4 give 0, so "#ff0000".
QString hslHex(double h, double s, double l) {
  auto component = [&](double n) {
    const double k = std::fmod(n + 12 * h, 12.0);
    const double a = s * std::min(l, 1 - l);
    const double v = l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    return int(std::round(v * 255));
  };
  return QString::asprintf("#%02x%02x%02x", component(0), component(8), component(4));
}

QString dominantColor(const QByteArray& imageBytes) {
  Image16 img;
  if (!decode(imageBytes, img)) return {};

  struct Bucket {
    double weight = 0, r = 0, g = 0, b = 0;
  };
  std::array<Bucket, kBuckets> buckets{};
  std::int64_t grey = 0;

  // The width sets the step for both axes: 256 wide gives 5, and below 96 every pixel is read.
  const int step = std::max(1, img.width / 48);
  for (int y = 0; y < img.height; y += step) {
    for (int x = 0; x < img.width; x += step) {
      const auto& px = img.pixels[std::size_t(y) * std::size_t(img.width) + std::size_t(x)];
      // Skips pixels up to about three quarters opaque (8-bit alpha 191 is out, 192 is in), which
      // also keeps the divisions below away from zero.
      if (px[3] <= 0xBFFF) continue;
      const double alpha = px[3];
      const double r = px[0] / alpha, g = px[1] / alpha, b = px[2] / alpha;
      const Hsl c = hsl(r, g, b);
      if (c.s < 0.25 || c.l < 0.12 || c.l > 0.92) {
        ++grey;
        continue;
      }
      // The remainder puts a hue that rounds up to 1 into bucket 0 instead of past the end.
      Bucket& bucket = buckets[std::size_t(int(std::trunc(kBuckets * c.h)) % kBuckets)];
      // Vivid, mid-light pixels count most: s = 1, l = 0.5 weighs 1, while s = 0.5, l = 0.9 weighs
      // 0.3.
      const double weight = (1 - std::abs(c.l - 0.5)) * c.s;
      bucket.weight += weight;
      bucket.r += r * weight;
      bucket.g += g * weight;
      bucket.b += b * weight;
    }
  }

  std::size_t best = 0;
  for (std::size_t i = 1; i < buckets.size(); ++i) {
    if (buckets[i].weight > buckets[best].weight) best = i;
  }
  const Bucket& top = buckets[best];
  // Zero weight covers an icon with no colourful sample, even when grey is 0 too. Otherwise 1000
  // grey samples need a bucket weight of at least 20.
  if (top.weight == 0 || top.weight < 0.02 * double(grey)) return kGreyAccent;

  const Hsl mean = hsl(top.r / top.weight, top.g / top.weight, top.b / top.weight);
  return hslHex(mean.h, std::clamp(mean.s, 0.45, 0.85), std::clamp(mean.l, 0.36, 0.5));
}
