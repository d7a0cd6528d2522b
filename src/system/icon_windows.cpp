// The shell's icon of an executable as PNG bytes: the shell's image factory first (it
// knows every kind of file), then the icon resource itself when the factory gives only an
// empty picture; WIC encodes the pixels.
#include "system/system.h"
#include "system/com_windows.h"
#include "system/image_windows.h"
#include "system/text_windows.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sys {

namespace {

using win::Com;
using win::ComScope;
using win::Pixels;

// A picture worth keeping: more than a dot, and not entirely transparent.
bool usable(const Pixels& pixels) {
  if (pixels.width < 2 || pixels.height < 2) return false;
  for (std::size_t i = 3; i < pixels.bgra.size(); i += 4)
    if (pixels.bgra[i] != 0) return true;
  return false;
}

Pixels fromBitmap(HBITMAP bitmap) {
  Pixels pixels;
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return pixels;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;  // top row first
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bgra(std::size_t(info.bmWidth) * std::size_t(info.bmHeight) * 4);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), bgra.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != info.bmHeight) return pixels;

  bool anyAlpha = false;
  for (std::size_t i = 3; i < bgra.size() && !anyAlpha; i += 4) anyAlpha = bgra[i] != 0;
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    if (!anyAlpha) {
      bgra[i + 3] = 255;  // a bitmap without an alpha channel is opaque
    } else if (const unsigned a = bgra[i + 3]; a != 0 && a != 255) {
      for (int c = 0; c < 3; ++c)
        bgra[i + c] = std::uint8_t(std::min(255u, (bgra[i + c] * 255u + a / 2) / a));
    }
  }
  pixels.width = UINT(info.bmWidth);
  pixels.height = UINT(info.bmHeight);
  pixels.bgra = std::move(bgra);
  return pixels;
}

Pixels fromImageFactory(const std::wstring& path, int size) {
  Com<IShellItemImageFactory> factory;
  if (FAILED(
          SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItemImageFactory, factory.outVoid())))
    return {};
  HBITMAP bitmap = nullptr;
  if (FAILED(factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, &bitmap)) || !bitmap) return {};
  Pixels pixels = fromBitmap(bitmap);
  DeleteObject(bitmap);
  return pixels;
}

Pixels fromIconResource(IWICImagingFactory* wic, const std::wstring& path, int size) {
  HICON icon = nullptr;
  UINT id = 0;
  const UINT found = PrivateExtractIconsW(path.c_str(), 0, size, size, &icon, &id, 1, 0);
  if (found == 0 || found == UINT(-1) || !icon) return {};
  Pixels pixels;
  Com<IWICBitmap> bitmap;
  if (SUCCEEDED(wic->CreateBitmapFromHICON(icon, bitmap.out()))) {
    UINT w = 0, h = 0;
    WICPixelFormatGUID format{};
    bitmap->GetSize(&w, &h);
    bitmap->GetPixelFormat(&format);
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    if (w && h && IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
        SUCCEEDED(bitmap->CopyPixels(nullptr, w * 4, UINT(bgra.size()), bgra.data()))) {
      pixels.width = w;
      pixels.height = h;
      pixels.bgra = std::move(bgra);
    }
  }
  DestroyIcon(icon);
  return pixels;
}

}  // namespace

std::vector<std::uint8_t> shellIconPng(const std::string& path, int size) {
  if (path.empty() || size <= 0) return {};
  const ComScope com;
  Com<IWICImagingFactory> wic;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              wic.outVoid())))
    return {};
  const std::wstring file = win::widen(path);
  Pixels pixels = fromImageFactory(file, size);
  if (!usable(pixels)) pixels = fromIconResource(wic.get(), file, size);
  if (!usable(pixels)) return {};
  return win::encodePng(pixels);
}

}  // namespace sys

namespace sys {

// The shell draws every executable's icon on Windows, so the Linux look-ups have nothing
// to add here.
std::string desktopIconName(const std::string&) {
  return {};
}
ArgbImage windowIcon(WindowHandle, int) {
  return {};
}
WindowHandle applicationWindow(const std::string&) {
  return 0;
}

}  // namespace sys
