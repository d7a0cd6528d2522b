#include "support.h"
#include "system/system.h"
#include "system/system_windows_text.h"

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Decoded {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> bgra;
};

// Decodes PNG bytes with WIC, independently of the encoder under test.
Decoded decodePng(std::vector<std::uint8_t> png) {
  Decoded out;
  IWICImagingFactory* wic = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&wic))) &&
      SUCCEEDED(wic->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(png.data(), DWORD(png.size()))) &&
      SUCCEEDED(wic->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) &&
      SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted)) &&
      SUCCEEDED(converted->GetSize(&out.width, &out.height))) {
    out.bgra.resize(std::size_t(out.width) * out.height * 4);
    if (FAILED(converted->CopyPixels(nullptr, out.width * 4, UINT(out.bgra.size()), out.bgra.data())))
      out = Decoded{};
  }
  for (IUnknown* p :
       {static_cast<IUnknown*>(converted), static_cast<IUnknown*>(frame), static_cast<IUnknown*>(decoder),
        static_cast<IUnknown*>(stream), static_cast<IUnknown*>(wic)})
    if (p) p->Release();
  return out;
}

}  // namespace

// This executable carries the program's icon: the shell's rendering of it at 128 pixels
// comes back as a PNG that decodes, in the icon's red-pink.
TEST(ShellIcon, ExecutableIconAt128Pixels) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const std::vector<std::uint8_t> png = sys::shellIconPng(sys::win::narrow(support::ownPath()), 128);
  ASSERT_GT(png.size(), 8u);
  const Decoded image = decodePng(png);
  EXPECT_EQ(image.width, 128u);
  EXPECT_EQ(image.height, 128u);
  bool pink = false;
  for (std::size_t i = 0; i + 3 < image.bgra.size() && !pink; i += 4)
    pink = image.bgra[i + 3] == 255 && std::abs(image.bgra[i + 2] - 240) < 12 &&
           std::abs(image.bgra[i + 1] - 52) < 12 && std::abs(image.bgra[i] - 95) < 12;
  EXPECT_TRUE(pink);
  CoUninitialize();
}
