// The history's files: previews made again, orphans swept, and the files of removed items
// deleted once no index names them.

#include "core/store.h"

#include "core/damagedindex.h"
#include "core/files.h"
#include "core/log.h"
#include "core/storeprivate.h"
#include "core/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace storeparts;

namespace {

// The files of folder that are not in keep (sub-folders are never touched).
QSet<QString> unnamedFiles(const QString& folder, const QSet<QString>& keep) {
  QSet<QString> found;
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries)
    if (!entry.isDir() && !keep.contains(entry.fileName())) found.insert(entry.fileName());
  return found;
}

void cleanDir(const QString& folder, const QSet<QString>& orphans) {
  for (const QString& name : orphans) {
    QFile file(folder + u'/' + name);
    if (!file.remove())
      vlog::line(QStringLiteral("vellumbox: remove orphan %1: %2").arg(name, file.errorString()));
  }
}

}  // namespace

void Store::removeFilesAfterSaveLocked(const QList<ItemPtr>& removed) {
  for (const ItemPtr& item : removed)
    if (!item->Image.isEmpty()) d->unsavedRemovals.append(item);
}

Error Store::RemakeThumbnail(const QString& id) {
  const ItemPtr item = Get(id);
  if (!item || item->Image.isEmpty())
    return Error(QStringLiteral("thumbnail: no image item %1 in the history").arg(id));
  // Made without a lock: a large image takes a while, and captures must not wait for it.
  Result<QByteArray> png = files::readFile(imagePath(*item));
  if (!png.ok()) return png.error();
  Result<QByteArray> bytes = thumbnailBytes(png.value());
  if (!bytes.ok()) return bytes.error();
  // Under fsMu a removal cannot delete the item's files meanwhile; one after this check
  // deletes the new preview with them.
  std::lock_guard fsLock(d->fsMu);
  {
    std::lock_guard lock(d->mu);
    const QList<ItemPtr>& list = item->Pinned ? d->pinned : d->items ? *d->items : QList<ItemPtr>();
    const std::optional<qsizetype> at = indexOfId(list, id);
    // Gone, or moved between the pins and the history (its files with it).
    if (!at || list[*at]->Pinned != item->Pinned)
      return Error(QStringLiteral("thumbnail: item %1 was removed").arg(id));
  }
  const QString dest = thumbPath(*item);
  return files::replaceFile(dest, dest + QStringLiteral(".tmp"), bytes.value());
}

void Store::cleanOrphans() {
  std::lock_guard fsLock(d->fsMu);
  cleanOrphansLocked();
}

void Store::cleanOrphansLocked() {
  QList<ItemPtr> items;
  {
    std::lock_guard lock(d->mu);
    if (d->items) items = *d->items;
    items += d->pinned;
    // Files still waiting for their removal are named by the index on disk; those of
    // taken items may come back.
    for (const ItemPtr& item : std::as_const(d->unsavedRemovals)) items.append(item);
    for (const TakenItem& t : std::as_const(d->taken)) items.append(t.item);
  }
  QSet<QString> images, pinned, icons;
  for (const ItemPtr& item : items) {
    if (!item->Image.isEmpty()) {
      QSet<QString>& names = item->Pinned ? pinned : images;
      names.insert(item->Image);
      names.insert(item->ID + QStringLiteral(".thumb.png"));
    }
    if (!item->Source.Icon.isEmpty()) icons.insert(item->Source.Icon);
  }
  const QString imagesDir = d->folder(QStringLiteral("images")),
                pinnedDir = d->folder(QStringLiteral("pinned")),
                iconsDir = d->folder(QStringLiteral("icons"));
  QSet<QString> imageOrphans = unnamedFiles(imagesDir, images);
  QSet<QString> pinnedOrphans = unnamedFiles(pinnedDir, pinned);
  QSet<QString> iconOrphans = unnamedFiles(iconsDir, icons);
  // What the items of a kept damaged index named stays, for whoever recovers it.
  const QStringList copies = damagedindex::copies(d->indexPath()) + damagedindex::copies(d->pinnedPath());
  if (!copies.isEmpty()) {
    imageOrphans -= damagedindex::namedIn(copies, imageOrphans);
    pinnedOrphans -= damagedindex::namedIn(copies, pinnedOrphans);
    iconOrphans -= damagedindex::namedIn(copies, iconOrphans);
  }
  cleanDir(imagesDir, imageOrphans);
  cleanDir(pinnedDir, pinnedOrphans);
  cleanDir(iconsDir, iconOrphans);
}

void Store::removeFilesLocked(const QList<ItemPtr>& items) {
  // An item may be back in the same place since (pinned again, say): its files stay.
  QSet<QString> liveImages, livePinned;
  {
    std::lock_guard lock(d->mu);
    if (d->items)
      for (const ItemPtr& item : std::as_const(*d->items)) liveImages.insert(item->ID);
    for (const ItemPtr& item : std::as_const(d->pinned)) livePinned.insert(item->ID);
  }
  for (const ItemPtr& item : items) {
    if (item->Image.isEmpty() || (item->Pinned ? livePinned : liveImages).contains(item->ID)) continue;
    QFile::remove(imagePath(*item));
    QFile::remove(thumbPath(*item));
  }
}
