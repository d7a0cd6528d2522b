// Device-independent bitmaps as the clipboard holds them. The bytes come from another
// process: every size is checked against what was handed over before anything is read.
#include "system/image_windows.h"

#include <windows.h>

#include <cstring>
#include <limits>

namespace sys::win {

namespace {

// 134,217,728 pixels, which is 512 MiB once expanded to four bytes each.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 27;
constexpr DWORD kV3HeaderSize = 56;  // the first header with an alpha mask

// Copies instead of casting because the offset may not be aligned for T. It checks no bounds: the
// caller must have made sure that offset plus sizeof(T) lies inside the data.
template <class T>
T readAt(const std::uint8_t* data, std::size_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

// One channel of a packed pixel scaled to 8 bits.
std::uint8_t channel(DWORD pixel, DWORD mask) {
  // An absent channel reads as 0; without this the search below would never find a set bit.
  if (!mask) return 0;
  unsigned shift = 0;
  while (!(mask & (1u << shift))) ++shift;
  // The largest value the mask can hold. For mask 0x7c00 the shift is 10 and max is 31, so a field
  // of 16 becomes 16 * 255 / 31 = 131, and a full 31 becomes 255.
  const std::uint64_t max = mask >> shift;
  return std::uint8_t(std::uint64_t((pixel & mask) >> shift) * 255u / max);
}

// What layoutOf() has checked about a bitmap. bitsOffset counts from the start of the header, and
// stride is the byte length of a stored row with its padding. The default masks serve bitmaps that
// bring none of their own, and an alpha mask of 0 means no alpha channel.
struct Layout {
  BITMAPINFOHEADER header{};
  unsigned width = 0;
  unsigned height = 0;
  bool topDown = false;
  std::size_t bitsOffset = 0;
  std::size_t stride = 0;
  DWORD masks[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};  // red, green, blue, alpha
};

// Fills out and returns true only when the header is of a supported kind and the whole pixel array
// fits within size. The readers below rely on that and do no bounds checks of their own; after
// false, out may be half filled.
bool layoutOf(const std::uint8_t* dib, std::size_t size, Layout& out) {
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return false;
  out.header = readAt<BITMAPINFOHEADER>(dib, 0);
  const BITMAPINFOHEADER& h = out.header;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  const WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biCompression == BI_BITFIELDS && bits != 16 && bits != 32) return false;
  // The lowest LONG has no positive counterpart, so it is refused before the height is negated
  // below.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min()) return false;
  out.width = unsigned(h.biWidth);
  out.topDown = h.biHeight < 0;
  out.height = unsigned(out.topDown ? -h.biHeight : h.biHeight);
  if (std::uint64_t(out.width) * out.height > kMaxPixels) return false;

  // Moves past the header, then any masks stored after it, then the palette, to end at the first
  // pixel.
  std::uint64_t offset = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (h.biSize == sizeof(BITMAPINFOHEADER)) {
      if (size < offset + 12) return false;
      for (int i = 0; i < 3; ++i) out.masks[i] = readAt<DWORD>(dib, std::size_t(offset) + 4 * i);
      offset += 12;  // the classic header keeps its masks after itself
    } else if (h.biSize < sizeof(BITMAPINFOHEADER) + 12) {
      // A header longer than the classic 40 bytes but under 52 has no room for the three colour
      // masks.
      return false;
    } else {
      for (int i = 0; i < 3; ++i) out.masks[i] = readAt<DWORD>(dib, sizeof(BITMAPINFOHEADER) + 4 * i);
    }
  }
  // The alpha mask sits at bytes 52 to 55, inside any header of at least 56 bytes.
  if (h.biSize >= kV3HeaderSize) out.masks[3] = readAt<DWORD>(dib, sizeof(BITMAPINFOHEADER) + 12);
  // Zero colours used means a full palette at 8 bits or fewer, so 16 entries for 4 bits. Deeper
  // bitmaps may still carry a palette, and it has to be skipped as well.
  const std::uint64_t colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? 1u << bits : 0u);
  if (colours > 65536) return false;
  offset += colours * 4;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which round up to
  // 4 words, or 16 bytes.
  out.stride = ((std::size_t(out.width) * bits + 31) / 32) * 4;
  if (offset + std::uint64_t(out.stride) * out.height > size) return false;
  out.bitsOffset = std::size_t(offset);
  return true;
}

// 32-bit pixels with an alpha channel, read by their masks.
Pixels withAlpha(const std::uint8_t* dib, const Layout& layout) {
  Pixels out{layout.width, layout.height, {}};
  out.bgra.resize(std::size_t(layout.width) * layout.height * 4);
  bool anyAlpha = false;
  for (unsigned y = 0; y < layout.height; ++y) {
    // Output rows run from the top. In a bottom-up bitmap of height 3, output row 0 therefore
    // comes from stored row 2.
    const unsigned row = layout.topDown ? y : layout.height - 1 - y;
    const std::uint8_t* src = dib + layout.bitsOffset + row * layout.stride;
    std::uint8_t* dst = out.bgra.data() + std::size_t(y) * layout.width * 4;
    for (unsigned x = 0; x < layout.width; ++x, src += 4, dst += 4) {
      const DWORD pixel = readAt<DWORD>(src, 0);
      dst[0] = channel(pixel, layout.masks[2]);
      dst[1] = channel(pixel, layout.masks[1]);
      dst[2] = channel(pixel, layout.masks[0]);
      dst[3] = channel(pixel, layout.masks[3]);
      anyAlpha = anyAlpha || dst[3] != 0;
    }
  }
  // Writers that fill the alpha mask but leave every alpha at 0 mean an opaque picture.
  if (!anyAlpha)
    for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
  return out;
}

// Every other uncompressed layout (palettes, 16 and 24 bits, 32 without alpha) through GDI.
Pixels opaque(const std::uint8_t* dib, const Layout& layout) {
  BITMAPINFO target{};
  target.bmiHeader.biSize = sizeof target.bmiHeader;
  target.bmiHeader.biWidth = LONG(layout.width);
  target.bmiHeader.biHeight = -LONG(layout.height);  // top row first
  target.bmiHeader.biPlanes = 1;
  target.bmiHeader.biBitCount = 32;
  target.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section) return {};
  Pixels out;
  HDC dc = CreateCompatibleDC(nullptr);
  // The previous bitmap is put back before cleanup, because a bitmap still selected into a device
  // context cannot be deleted.
  HGDIOBJ previous = SelectObject(dc, section);
  const int rows =
      SetDIBitsToDevice(dc, 0, 0, DWORD(layout.width), DWORD(layout.height), 0, 0, 0, UINT(layout.height),
                        dib + layout.bitsOffset, reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
  // GDI may batch drawing calls; the section's memory can be read directly only once they have
  // finished.
  GdiFlush();
  // Anything short of every row leaves out empty, so a partly drawn picture is never returned.
  if (rows == int(layout.height)) {
    out.width = layout.width;
    out.height = layout.height;
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    // The section owns this memory, so the pixels are copied out before it is deleted.
    out.bgra.assign(pixels, pixels + std::size_t(layout.width) * layout.height * 4);
    // The fourth byte carries no alpha after a GDI copy, so it is set to opaque.
    for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(section);
  return out;
}

}  // namespace

Pixels pixelsFromDib(const std::uint8_t* dib, std::size_t size, bool keepAlpha) {
  Layout layout;
  if (!layoutOf(dib, size, layout)) return {};
  // The masks are read by hand only when the caller wants alpha and the header names a mask for
  // it; otherwise any alpha is dropped and the picture comes back opaque.
  if (keepAlpha && layout.header.biBitCount == 32 && layout.masks[3] != 0) return withAlpha(dib, layout);
  return opaque(dib, layout);
}

std::vector<std::uint8_t> dibV5FromPixels(const Pixels& pixels) {
  const std::size_t rowBytes = std::size_t(pixels.width) * 4;
  // The row copies below trust the buffer to be exactly width * height * 4 bytes, so any other
  // size gives an empty result.
  if (pixels.width == 0 || pixels.height == 0 || pixels.bgra.size() != rowBytes * pixels.height) return {};
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = LONG(pixels.width);
  h.bV5Height = LONG(pixels.height);  // bottom row first: what every reader handles
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5SizeImage = DWORD(pixels.bgra.size());
  // Stored as little-endian DWORDs, these masks match the blue, green, red, alpha byte order of
  // Pixels, so whole rows can be copied unchanged.
  h.bV5RedMask = 0x00ff0000;
  h.bV5GreenMask = 0x0000ff00;
  h.bV5BlueMask = 0x000000ff;
  h.bV5AlphaMask = 0xff000000;
  h.bV5CSType = 0x73524742;  // LCS_sRGB, spelt as a multi-character constant in the headers
  h.bV5Intent = LCS_GM_IMAGES;
  std::vector<std::uint8_t> dib(sizeof h + pixels.bgra.size());
  std::memcpy(dib.data(), &h, sizeof h);
  // Flips the picture to match the positive height: with 3 rows, stored row 0 takes source row 2.
  // Rows of 4-byte pixels need no padding.
  for (unsigned y = 0; y < pixels.height; ++y)
    std::memcpy(dib.data() + sizeof h + std::size_t(y) * rowBytes,
                pixels.bgra.data() + std::size_t(pixels.height - 1 - y) * rowBytes, rowBytes);
  return dib;
}

}  // namespace sys::win
