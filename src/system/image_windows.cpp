// PNG through WIC, the system's own codecs.
#include "system/image_windows.h"
#include "system/com_windows.h"

#include <wincodec.h>

#include <cstring>

namespace sys::win {

namespace {

// Larger pictures are refused rather than allocated: 2^27 pixels take 512 MB as BGRA.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 27;

// Creating the factory needs COM initialised on the calling thread, so both callers construct
// their ComScope before calling this.
bool createFactory(Com<IWICImagingFactory>& wic) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory, wic.outVoid()));
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Pixels& pixels) {
  // The buffer must hold exactly width * height * 4 bytes, rows unpadded: a 16 by 16 picture needs
  // 1024.
  if (pixels.width == 0 || pixels.height == 0 ||
      pixels.bgra.size() != std::size_t(pixels.width) * pixels.height * 4)
    return {};
  // Declared ahead of the interface pointers, so it is destroyed after they have released their
  // objects.
  const ComScope com;
  Com<IWICImagingFactory> wic;
  Com<IStream> stream;
  // TRUE hands the memory block to the stream, which frees it on its last release; nothing here
  // frees it.
  if (!createFactory(wic) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()))) return {};
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  const UINT stride = pixels.width * 4;
  // WritePixels takes a non-const buffer but only reads it.
  auto* bytes = const_cast<BYTE*>(pixels.bgra.data());
  // SetPixelFormat may replace the requested format with one the encoder supports, hence the
  // comparison before any bytes are written. The frame has to be committed before the encoder.
  if (FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), options.out())) ||
      FAILED(frame->Initialize(options.get())) || FAILED(frame->SetSize(pixels.width, pixels.height)) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) ||
      FAILED(frame->WritePixels(pixels.height, stride, UINT(pixels.bgra.size()), bytes)) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return {};

  // The length comes from the stream, because the memory block behind it can be larger than what
  // was written.
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory)))
    return {};
  std::vector<std::uint8_t> png(std::size_t(stat.cbSize.QuadPart));
  const void* data = GlobalLock(memory);
  if (!data) return {};
  std::memcpy(png.data(), data, png.size());
  GlobalUnlock(memory);
  return png;
}

Pixels decodePng(const std::uint8_t* png, std::size_t size) {
  // The stream takes its length as a DWORD, so a larger size would be cut short by the cast below.
  if (!png || size == 0 || size > MAXDWORD) return {};
  const ComScope com;
  Com<IWICImagingFactory> wic;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICBitmapSource> converted;
  Pixels out;
  // The stream only reads from the buffer.
  if (!createFactory(wic) || FAILED(wic->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(png), DWORD(size))) ||
      FAILED(wic->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
      FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, frame.out())) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.out())) ||
      FAILED(converted->GetSize(&out.width, &out.height)))
    return {};
  // Checked before allocating, in 64 bits: 65536 by 65536 would wrap to 0 in 32. The limit also
  // keeps the byte count, at most 2^29, within the UINT passed to CopyPixels.
  if (out.width == 0 || out.height == 0 || std::uint64_t(out.width) * out.height > kMaxPixels) return {};
  out.bgra.resize(std::size_t(out.width) * out.height * 4);
  if (FAILED(converted->CopyPixels(nullptr, out.width * 4, UINT(out.bgra.size()), out.bgra.data())))
    return {};
  return out;
}

}  // namespace sys::win
