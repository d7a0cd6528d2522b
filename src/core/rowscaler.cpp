/*
 * Scales an image in two passes while its rows arrive. The constructor works out the taps of both
 * axes; each addRow then scales its row horizontally and adds the result, times a vertical weight,
 * to the output rows it touches. An output row is converted to bytes as soon as its last source
 * row is in, so the output is complete only after all source rows have been added, in order.
 */
#include "core/rowscaler.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Catmull-Rom: the cubic with B = 0, C = 1/2, support [-2, 2].
float catmullRom(float x) {
  // The weight is 1 at 0, 0.5625 at 0.5 and 0 at 1, then negative up to 2 (-0.0625 at 1.5). Those
  // negative weights let sums leave the range 0 to 255.
  x = std::fabs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// Clamping comes before the added half, so the cast rounds to nearest and cannot overflow: 300
// becomes 255.5, then 255.
std::uint8_t toByte(float v) {
  return std::uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

}  // namespace

RowScaler::Taps RowScaler::taps(int srcSize, int dstSize) {
  // Shrinking widens the kernel by the ratio, so every source pixel counts.
  const double ratio = double(srcSize) / double(dstSize);
  const double scale = ratio > 1.0 ? ratio : 1.0;
  const double support = 2.0 * scale;
  Taps t;
  t.first.resize(dstSize);
  t.count.resize(dstSize);
  t.offset.resize(dstSize);
  std::vector<double> w;
  for (int o = 0; o < dstSize; ++o) {
    const double centre = (o + 0.5) * ratio;  // in source pixels, centres at i + 0.5
    // Pixels exactly at the support distance weigh 0 and are left out. From 4 pixels to 2, output
    // 0 has its centre at 1 and support 4, giving lo = -3 and hi = 4, which fold onto pixels 0 to
    // 3.
    const int lo = int(std::floor(centre - support - 0.5)) + 1;
    const int hi = int(std::ceil(centre + support - 0.5)) - 1;
    // Source indices beyond an edge read the edge pixel: fold their weight onto it.
    const int first = std::clamp(lo, 0, srcSize - 1), last = std::clamp(hi, 0, srcSize - 1);
    w.assign(size_t(last - first + 1), 0.0);
    double sum = 0;
    for (int i = lo; i <= hi; ++i) {
      const double k = catmullRom(float((i + 0.5 - centre) / scale));
      w[size_t(std::clamp(i, 0, srcSize - 1) - first)] += k;
      sum += k;
    }
    t.first[o] = first;
    t.count[o] = last - first + 1;
    t.offset[o] = int(t.weights.size());
    // Dividing by the sum makes the weights add up to 1, so a flat area keeps its value.
    for (double k : w) t.weights.push_back(float(sum != 0 ? k / sum : 0));
  }
  return t;
}

RowScaler::RowScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels)
    : m_srcWidth(srcWidth),
      m_srcHeight(srcHeight),
      m_dstWidth(dstWidth),
      m_dstHeight(dstHeight),
      m_channels(channels) {
  try {
    m_columns = taps(srcWidth, dstWidth);
    m_rows = taps(srcHeight, dstHeight);
    m_source.resize(size_t(srcWidth) * size_t(channels));
    m_horizontal.resize(size_t(dstWidth) * 4);
  } catch (const std::bad_alloc&) {
    // m_ok is still false here, which makes addRow ignore its rows.
    return;
  }
  m_out.reset(new (std::nothrow) std::uint8_t[size_t(dstWidth) * size_t(dstHeight) * 4]);
  m_ok = bool(m_out);
}

RowScaler::~RowScaler() = default;

void RowScaler::addRow(const std::uint8_t* row) {
  if (!m_ok || m_sourceRow >= m_srcHeight) return;
  const int y = m_sourceRow++;
  const size_t n = size_t(m_srcWidth);
  float* s = m_source.data();
  if (m_channels == 4) {
    for (size_t i = 0; i < n; ++i) {
      // Colour is multiplied by alpha before filtering: 200 at alpha 51 becomes 40, and finishRow
      // turns it back with 40 * 255 / 51 = 200.
      const float a = row[i * 4 + 3];
      const float f = a / 255.0f;
      s[i * 4 + 0] = row[i * 4 + 0] * f;
      s[i * 4 + 1] = row[i * 4 + 1] * f;
      s[i * 4 + 2] = row[i * 4 + 2] * f;
      s[i * 4 + 3] = a;
    }
  } else {
    for (size_t i = 0; i < n * 3; ++i) s[i] = row[i];
  }

  // Horizontally, into four channels either way (alpha unused for RGB).
  const int c = m_channels;
  for (int o = 0; o < m_dstWidth; ++o) {
    const float* w = m_columns.weights.data() + m_columns.offset[o];
    const float* p = s + size_t(m_columns.first[o]) * size_t(c);
    float r = 0, g = 0, b = 0, a = 0;
    for (int k = 0, count = m_columns.count[o]; k < count; ++k, p += c) {
      r += w[k] * p[0];
      g += w[k] * p[1];
      b += w[k] * p[2];
      if (c == 4) a += w[k] * p[3];
    }
    float* h = m_horizontal.data() + size_t(o) * 4;
    h[0] = r, h[1] = g, h[2] = b, h[3] = a;
  }

  // Open the output rows whose taps begin here, add this row to every open one, and
  // finish those whose taps end here.
  while (m_nextOpen < m_dstHeight && m_rows.first[m_nextOpen] <= y) {
    m_sums.emplace_back(size_t(m_dstWidth) * 4, 0.0f);
    ++m_nextOpen;
  }
  for (int o = m_firstOpen; o < m_nextOpen; ++o) {
    const int k = y - m_rows.first[o];
    if (k >= m_rows.count[o]) continue;
    const float w = m_rows.weights[size_t(m_rows.offset[o] + k)];
    float* sum = m_sums[size_t(o - m_firstOpen)].data();
    const float* h = m_horizontal.data();
    for (size_t i = 0, end = size_t(m_dstWidth) * 4; i < end; ++i) sum[i] += w * h[i];
  }
  // Neither end of the taps moves back from one output row to the next, so rows finish in order
  // and looking at the front is enough. From 8 rows to 4, output row 0 uses source rows 0 to 4 and
  // is finished at row 4.
  while (m_firstOpen < m_nextOpen && m_rows.first[m_firstOpen] + m_rows.count[m_firstOpen] - 1 <= y) {
    // finishRow reads the front of m_sums, so it runs before the erase; the erase and the
    // increment go together to keep m_sums[k] at row m_firstOpen + k.
    finishRow(m_firstOpen);
    m_sums.erase(m_sums.begin());
    ++m_firstOpen;
  }
}

void RowScaler::finishRow(int row) {
  const float* sum = m_sums.front().data();
  std::uint8_t* out = m_out.get() + size_t(row) * size_t(m_dstWidth) * 4;
  for (int x = 0; x < m_dstWidth; ++x, sum += 4, out += 4) {
    if (m_channels == 3) {
      out[0] = toByte(sum[0]), out[1] = toByte(sum[1]), out[2] = toByte(sum[2]), out[3] = 255;
      continue;
    }
    // Colour comes back by the alpha as filtered, overshoot included, and is clamped after.
    const float a = sum[3];
    // Negative weights can bring the filtered alpha to 0 or below, where the division has no
    // meaning.
    if (a <= 0.0f) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    const float f = 255.0f / a;
    out[0] = toByte(sum[0] * f), out[1] = toByte(sum[1] * f), out[2] = toByte(sum[2] * f), out[3] = toByte(a);
  }
}
