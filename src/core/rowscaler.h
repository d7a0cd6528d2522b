#pragma once
// Catmull-Rom scaling that takes the source one row at a time, top to bottom, and keeps
// only the output rows still being summed: memory is the output plus a few rows, however
// tall the source. Straight (non-premultiplied) alpha is weighted while filtering, so the
// colour under transparent pixels never bleeds into visible ones; edges are clamped.

#include <cstdint>
#include <memory>
#include <vector>

class RowScaler {
public:
  // channels: 4 for RGBA, 3 for RGB without any transparency. The output is RGBA.
  // The destination is at most as large as the source in both directions.
  RowScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels);
  ~RowScaler();
  RowScaler(const RowScaler&) = delete;
  RowScaler& operator=(const RowScaler&) = delete;

  // False when the buffers could not be allocated.
  bool ok() const { return m_ok; }

  // The next source row: srcWidth * channels bytes.
  void addRow(const std::uint8_t* row);

  // Once every source row is in: dstWidth * dstHeight * 4 bytes, rows top to bottom.
  const std::uint8_t* pixels() const { return m_out.get(); }
  int width() const { return m_dstWidth; }
  int height() const { return m_dstHeight; }

  // One axis: for each output index, the first source index and its weights.
  struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<float> weights;
  };
  static Taps taps(int srcSize, int dstSize);

private:
  void finishRow(int row);

  int m_srcWidth, m_srcHeight, m_dstWidth, m_dstHeight, m_channels;
  bool m_ok = false;
  Taps m_columns, m_rows;
  std::vector<float> m_source;      // one source row, as floats (colour times alpha)
  std::vector<float> m_horizontal;  // that row scaled to the output width
  // Output rows being summed, a window that slides down: m_sums[k] is row m_firstOpen + k.
  std::vector<std::vector<float>> m_sums;
  int m_firstOpen = 0;  // the first output row not finished
  int m_nextOpen = 0;   // the first output row not started
  int m_sourceRow = 0;  // rows received so far
  std::unique_ptr<std::uint8_t[]> m_out;
};
