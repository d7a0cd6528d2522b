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
  Result<RgbaImage> decoded = decodePng(png);
  if (!decoded.ok()) return decoded.error();
  const RgbaImage& image = decoded.value();
  const QSize size = thumbnailSize(image.width, image.height);
  if (size.width() == qint64(image.width) && size.height() == qint64(image.height))
    return files::writeFile(destination, png);

  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow)
                                          std::uint8_t[size_t(size.width()) * size.height() * 4]);
  if (!out) return Error(QStringLiteral("thumbnail: out of memory"));
  if (!resizeRgba(image.pixels.get(), int(image.width), int(image.height), out.get(), size.width(),
                  size.height()))
    return Error(QStringLiteral("thumbnail: cannot scale the image"));
  Result<QByteArray> encoded = encodePng(out.get(), uint32_t(size.width()), uint32_t(size.height()));
  if (!encoded.ok()) return encoded.error();
  return files::writeFile(destination, encoded.value());
}
