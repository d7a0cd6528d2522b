// Pinning: the pinned list, "pinned.json" and the image files moving between "images" and
// "pinned".

#include "core/store.h"

#include "core/damagedindex.h"
#include "core/files.h"
#include "core/itemsjson.h"
#include "core/log.h"
#include "core/secrets.h"
#include "core/storeprivate.h"

#include <QFile>

using namespace storeparts;

namespace {

ItemPtr withPinned(const Item& item, bool pinned) {
  auto copy = std::make_shared<Item>(item);
  copy->Pinned = pinned;
  return copy;
}

// Through a temporary file: the target may be named by the index on disk already (pinned
// and unpinned again before a save), so it is never cut short in place.
Error copyFile(const QString& from, const QString& to) {
  Result<QByteArray> bytes = files::readFile(from);
  if (!bytes.ok()) return bytes.error();
  return files::replaceFile(to, to + QStringLiteral(".tmp"), bytes.value());
}

}  // namespace

Error Store::loadPinned() {
  bool notFound = false;
  Result<QByteArray> bytes = files::readFile(d->pinnedPath(), &notFound, itemsjson::kDecodeSpare);
  if (notFound) return {};
  if (!bytes.ok()) return bytes.error();
  Result<QList<ItemPtr>> decoded = itemsjson::decode(bytes.value(), [](Item& item) {
    item.Pinned = true;
    item.search = searchKey(item);
    item.Secret = secrets::detect(item);
  });
  if (decoded.ok()) {
    d->pinned = std::move(decoded).value();
    return {};
  }
  // Kept aside, with the files it names, for whoever recovers it; the pins start afresh.
  const Error kept = damagedindex::keep(d->pinnedPath());
  vlog::line(QStringLiteral("vellumbox: pinned items unreadable, starting without them: %1%2")
                 .arg(decoded.error().message(), kept ? QStringLiteral("; ") + kept.message() : QString()));
  return {};
}

bool Store::movePinnedFiles(const Item& item, bool toPinned) {
  if (item.Image.isEmpty()) return true;
  const Item from = *withPinned(item, !toPinned), to = *withPinned(item, toPinned);
  // Copied, not moved: until both saves are on disk the index that names the old place
  // may be the one a crash leaves. The old files go once a save no longer names them.
  if (Error e = copyFile(imagePath(from), imagePath(to))) {
    vlog::line(QStringLiteral("vellumbox: %1: %2").arg(toPinned ? u"pin" : u"unpin", e.message()));
    return false;
  }
  if (QFile::exists(thumbPath(from))) {
    if (Error e = copyFile(thumbPath(from), thumbPath(to)))
      vlog::line(QStringLiteral("vellumbox: thumbnail: %1").arg(e.message()));
  }
  return true;
}

bool Store::Pin(const QString& id) {
  awaitLoad();
  std::lock_guard fsLock(d->fsMu);
  ItemPtr item;
  {
    std::lock_guard lock(d->mu);
    if (!d->items) return false;
    const std::optional<qsizetype> i = indexOfId(*d->items, id);
    if (!i) return false;
    item = d->items->at(*i);
  }
  if (!movePinnedFiles(*item, true)) return false;
  {
    std::unique_lock lock(d->mu);
    const std::optional<qsizetype> i = d->items ? indexOfId(*d->items, id) : std::nullopt;
    if (!i) {
      // Deleted meanwhile: the new copies name nothing.
      lock.unlock();
      removeFilesLocked({withPinned(*item, true)});
      return false;
    }
    ItemPtr old = d->items->takeAt(*i);
    d->pinned.prepend(withPinned(*old, true));
    noteLocked(StoreOp::Kind::Pin, d->pinned.first());
    removeFilesAfterSaveLocked({old});
    d->pinnedDirty = true;
  }
  changed();
  return true;
}

bool Store::Unpin(const QString& id) {
  awaitLoad();
  std::lock_guard fsLock(d->fsMu);
  ItemPtr item;
  {
    std::lock_guard lock(d->mu);
    const std::optional<qsizetype> p = indexOfId(d->pinned, id);
    if (!p) return false;
    item = d->pinned[*p];
  }
  if (!movePinnedFiles(*item, false)) return false;
  {
    std::unique_lock lock(d->mu);
    const std::optional<qsizetype> p = indexOfId(d->pinned, id);
    if (!p) {
      lock.unlock();
      removeFilesLocked({withPinned(*item, false)});
      return false;
    }
    ItemPtr old = d->pinned.takeAt(*p);
    QList<ItemPtr>& items = d->items ? *d->items : d->items.emplace();
    items.prepend(withPinned(*old, false));
    d->indexLocked(items.first());
    d->mayListSecrets = d->mayListSecrets || !old->Secret.isEmpty();
    noteLocked(StoreOp::Kind::Unpin, items.first());
    d->unpinning.append(old);
    removeFilesAfterSaveLocked({old});
    removeFilesAfterSaveLocked(pruneLocked(d->clock()));
    d->pinnedDirty = true;
  }
  changed();
  return true;
}

bool Store::writePinned(const QByteArray& bytes) {
  const QString path = d->pinnedPath();
  if (Error e = files::replaceFile(path, path + QStringLiteral(".tmp"), bytes)) {
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
    return false;
  }
  return true;
}
