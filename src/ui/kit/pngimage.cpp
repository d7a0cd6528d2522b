/*
 * Reads the whole file and decodes it in memory; a failure at either step gives a null image.
 */
#include "ui/kit/pngimage.h"

#include "core/pngcodec.h"

#include <QFile>

QImage readPngImage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const Result<RgbaImage> decoded = decodePng(file.readAll());
  if (!decoded.ok()) return {};
  const RgbaImage& rgba = decoded.value();
  // Borrows the decoder's pixels without owning them, so view must not outlive decoded.
  const QImage view(rgba.pixels.get(), int(rgba.width), int(rgba.height), int(rgba.width) * 4,
                    QImage::Format_RGBA8888);
  return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a copy: the pixels go
}
