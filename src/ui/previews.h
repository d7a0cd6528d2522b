#pragma once
// The panel's two image caches: source-application icons, read once per file name on the
// UI thread (they are small), and image previews, decoded on a pool thread and handed back
// by posting to the UI thread. Both live as long as the view.

#include "core/item.h"
#include "core/store.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <functional>
#include <optional>

class Previews : public QObject {
  Q_OBJECT
public:
  // Previews are decoded to at most this many pixels on their longer side.
  static constexpr int kMaxSide = 480;
  // When more previews than this are cached, the cache is emptied before the next one.
  static constexpr int kMaxThumbs = 200;

  explicit Previews(StorePtr store, QObject* parent = nullptr);

  // The icon of that file name in the history's icons folder, or null when the name is
  // empty or the file cannot be read or decoded (remembered, not retried).
  const QImage* icon(const QString& fileName);

  // The cached preview of an item, or a null image.
  QImage thumb(const QString& id) const { return m_thumbs.value(id); }
  qsizetype thumbCount() const { return m_thumbs.size(); }

  // Starts decoding the item's preview file on a pool thread. On success the preview is
  // cached (even when receiver has gone meanwhile) and then, while receiver lives, given
  // to loaded on the UI thread. A preview file that is missing or does not decode is made
  // again from the image there, once per item for the life of the view. A failure leaves
  // everything as it was.
  void loadThumb(const ItemPtr& item, QObject* receiver, std::function<void(const QImage&)> loaded);

  // The size an image of size takes when fitted within kMaxSide: never enlarged, the
  // shorter side rounded down but at least one pixel.
  static QSize fitted(QSize size, int maxSide = kMaxSide);

private:
  void storeThumb(const QString& id, const QImage& image);

  StorePtr m_store;
  QHash<QString, std::optional<QImage>> m_icons;  // UI thread only
  QHash<QString, QImage> m_thumbs;                // UI thread only
  QSet<QString> m_remade;                         // UI thread only: IDs whose preview was made again
};
