#include "core/thumbnail.h"

#include "core/files.h"
#include "core/pngcodec.h"
#include "core/resize.h"

#include <algorithm>
#include <new>

namespace {
constexpr qint64 kSide = 720;
}

QSize thumbnailSize(qint64 width, qint64 height) {
  if (width <= kSide && height <= kSide) return QSize(int(width), int(height));
  const double s = double(kSide) / double(std::max(width, height));
  const qint64 w = std::max<qint64>(1, qint64(double(width) * s));
  const qint64 h = std::max<qint64>(1, qint64(double(height) * s));
  return QSize(int(w), int(h));
}

Error writeThumbnail(const QString& destination, const QByteArray& png) {
  // An opaque image is scaled without its alpha, which would be 255 throughout: a quarter
  // less to decode into and to filter, the same pixels within rounding.
  Result<RgbaImage> decoded = decodePng(png, true);
  if (!decoded.ok()) return decoded.error();
  const RgbaImage& image = decoded.value();
  const QSize size = thumbnailSize(image.width, image.height);
  if (size.width() == qint64(image.width) && size.height() == qint64(image.height))
    return files::writeFile(destination, png);

  const size_t pixels = size_t(size.width()) * size.height();
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[pixels * 4]);
  if (!out) return Error(QStringLiteral("thumbnail: out of memory"));
  const bool scaled = image.channels == 3
                          ? resizeRgb(image.pixels.get(), int(image.width), int(image.height), out.get(),
                                      size.width(), size.height())
                          : resizeRgba(image.pixels.get(), int(image.width), int(image.height), out.get(),
                                       size.width(), size.height());
  if (!scaled) return Error(QStringLiteral("thumbnail: cannot scale the image"));
  if (image.channels == 3) {
    // Spread RGB to RGBA in place, from the end, so nothing is overwritten before it is read.
    std::uint8_t* p = out.get();
    for (size_t i = pixels; i-- > 0;) {
      p[i * 4 + 3] = 255;
      p[i * 4 + 2] = p[i * 3 + 2];
      p[i * 4 + 1] = p[i * 3 + 1];
      p[i * 4 + 0] = p[i * 3 + 0];
    }
  }
  Result<QByteArray> encoded = encodePng(out.get(), uint32_t(size.width()), uint32_t(size.height()));
  if (!encoded.ok()) return encoded.error();
  return files::writeFile(destination, encoded.value());
}
