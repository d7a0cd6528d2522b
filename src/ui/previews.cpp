#include "ui/previews.h"

#include "ui/pngimage.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

Previews::Previews(StorePtr store, QObject* parent) : QObject(parent), m_store(std::move(store)) {}

const QImage* Previews::icon(const QString& fileName) {
  if (fileName.isEmpty()) return nullptr;
  auto it = m_icons.find(fileName);
  if (it == m_icons.end()) {
    QImage image = readPngImage(m_store->iconPath(fileName));
    std::optional<QImage> entry;
    if (!image.isNull()) entry = std::move(image);
    it = m_icons.insert(fileName, std::move(entry));
  }
  return it->has_value() ? &**it : nullptr;
}

QSize Previews::fitted(QSize size, int maxSide) {
  const int longer = std::max(size.width(), size.height());
  if (longer <= maxSide || size.isEmpty()) return size;
  const auto scale = [&](int side) { return std::max(1, int(qint64(side) * maxSide / longer)); };
  return size.width() >= size.height() ? QSize(maxSide, scale(size.height()))
                                       : QSize(scale(size.width()), maxSide);
}

void Previews::loadThumb(const ItemPtr& item, QObject* receiver, std::function<void(const QImage&)> loaded) {
  const QString path = m_store->thumbPath(*item);
  QPointer<Previews> self(this);
  QPointer<QObject> target(receiver);
  QThreadPool::globalInstance()->start([self, target, path, id = item->ID, loaded = std::move(loaded)] {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(fitted(size));
    QImage image = reader.read();
    if (image.isNull()) return;
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    // The application object outlives any view; the pointers are only read on its thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, target, id, image = std::move(image), loaded] {
          if (!self) return;
          self->storeThumb(id, image);
          if (target) loaded(image);
        },
        Qt::QueuedConnection);
  });
}

void Previews::storeThumb(const QString& id, const QImage& image) {
  if (m_thumbs.size() > kMaxThumbs) m_thumbs.clear();
  m_thumbs.insert(id, image);
}
