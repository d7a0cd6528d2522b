#include "core/thumbnail.h"

#include "core/files.h"
#include "core/pngcodec.h"
#include "core/rowscaler.h"

#include <algorithm>
#include <optional>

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

Result<QByteArray> thumbnailBytes(const QByteArray& png) {
  // Rows are scaled as they are decoded, so memory is the preview plus a few rows however
  // large the image claims to be. An opaque image is scaled without its alpha, which would
  // be 255 throughout.
  std::optional<RowScaler> scaler;
  bool unchanged = false;
  const Error decoded = decodePngRows(
      png, true,
      [&](const PngRowFormat& format) {
        const QSize size = thumbnailSize(format.width, format.height);
        unchanged = size.width() == qint64(format.width) && size.height() == qint64(format.height);
        if (unchanged) return Error();  // decoded only to check it
        scaler.emplace(int(format.width), int(format.height), size.width(), size.height(), format.channels);
        return scaler->ok() ? Error() : Error(QStringLiteral("thumbnail: out of memory"));
      },
      [&](const std::uint8_t* row) {
        if (scaler) scaler->addRow(row);
      });
  if (decoded) return decoded;
  if (unchanged) return png;
  return encodePng(scaler->pixels(), std::uint32_t(scaler->width()), std::uint32_t(scaler->height()));
}

Error writeThumbnail(const QString& destination, const QByteArray& png) {
  Result<QByteArray> bytes = thumbnailBytes(png);
  if (!bytes.ok()) return bytes.error();
  // Through a temporary file and a rename: a full disk must not leave a cut preview under
  // the item's own name.
  return files::replaceFile(destination, destination + QStringLiteral(".tmp"), bytes.value());
}
