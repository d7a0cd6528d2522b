/*
 * Serves two kinds of images with different costs: icons are read at once in the calling thread,
 * while thumbnails go through a pool job that decodes, remakes the file if needed and posts the
 * result back. The caches and the set of remade IDs are touched outside the job only, so they need
 * no lock.
 */
#include "ui/previews.h"

#include "core/log.h"
#include "ui/kit/pngimage.h"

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
  // The pointer leads into the hash, so a later icon() call that inserts an entry can invalidate
  // it.
  return it->has_value() ? &**it : nullptr;
}

QSize Previews::fitted(QSize size, int maxSide) {
  const int longer = std::max(size.width(), size.height());
  if (longer <= maxSide || size.isEmpty()) return size;
  // With a limit of 480, 1920x1080 becomes 480x270, and 4000x3 becomes 480x1 because the quotient
  // 0 is raised to 1. The product is taken in 64 bits so that it cannot overflow.
  const auto scale = [&](int side) { return std::max(1, int(qint64(side) * maxSide / longer)); };
  return size.width() >= size.height() ? QSize(maxSide, scale(size.height()))
                                       : QSize(scale(size.width()), maxSide);
}

namespace {

QImage readPreview(const QString& path) {
  QImageReader reader(path);
  const QSize size = reader.size();
  // Set before read(), so that the scaling is part of the decoding.
  if (size.isValid()) reader.setScaledSize(Previews::fitted(size));
  QImage image = reader.read();
  if (image.isNull()) return image;
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
}

}  // namespace

void Previews::loadThumb(const ItemPtr& item, QObject* receiver, std::function<void(const QImage&)> loaded) {
  const QString path = m_store->thumbPath(*item);
  // A preview lost to a full disk is made again the first time a card needs it, and only
  // then: an image that cannot give one would cost a decoding each time.
  const bool mayRemake = !item->Image.isEmpty() && !m_remade.contains(item->ID);
  // Marked before the job starts, so that a second load of the same item meanwhile does not remake
  // it too.
  if (mayRemake) m_remade.insert(item->ID);
  QPointer<Previews> self(this);
  QPointer<QObject> target(receiver);
  QThreadPool::globalInstance()->start(
      [self, target, path, store = m_store, mayRemake, id = item->ID, loaded = std::move(loaded)] {
        QImage image = readPreview(path);
        if (image.isNull() && mayRemake) {
          if (Error e = store->RemakeThumbnail(id))
            vlog::line(QStringLiteral("vellumbox: thumbnail: %1").arg(e.message()));
          else
            image = readPreview(path);
        }
        if (image.isNull()) return;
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
  // The test comes before the insertion, so the cache can reach 201 entries; the next one then
  // empties it and stands alone.
  if (m_thumbs.size() > kMaxThumbs) m_thumbs.clear();
  m_thumbs.insert(id, image);
}
