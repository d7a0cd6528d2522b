// Items taken out for a while (a deletion that may be undone): their files stay until they
// are restored or given up.

#include "core/store.h"

#include "core/storeprivate.h"

#include <algorithm>

using namespace storeparts;

namespace {

// The entry of item, taken out of the taken items.
std::optional<TakenItem> untake(QList<TakenItem>& taken, const ItemPtr& item) {
  for (qsizetype i = 0; i < taken.size(); ++i)
    if (taken[i].item == item) return taken.takeAt(i);
  return std::nullopt;
}

}  // namespace

ItemPtr Store::Take(const QString& id) {
  awaitLoad();
  ItemPtr item;
  {
    std::lock_guard lock(d->mu);
    if (const std::optional<qsizetype> p = indexOfId(d->pinned, id)) {
      item = d->pinned.takeAt(*p);
      d->taken.append({item, *p});
      d->pinnedDirty = true;
    } else {
      if (!d->items) return nullptr;
      const std::optional<qsizetype> i = indexOfId(*d->items, id);
      if (!i) return nullptr;
      item = d->items->takeAt(*i);
      d->taken.append({item});
    }
  }
  changed();
  return item;
}

QList<ItemPtr> Store::Restore(const QList<ItemPtr>& items) {
  awaitLoad();
  QList<ItemPtr> restored;
  {
    std::lock_guard lock(d->mu);
    QList<ItemPtr>& list = d->items ? *d->items : d->items.emplace();
    QList<ItemPtr> released;
    for (const ItemPtr& item : items) {
      const std::optional<TakenItem> taken = untake(d->taken, item);
      if (!taken) continue;
      const auto same = [&](const ItemPtr& other) {
        return other->Hash == item->Hash || other->ID == item->ID;
      };
      if (std::any_of(list.cbegin(), list.cend(), same) ||
          std::any_of(d->pinned.cbegin(), d->pinned.cend(), same)) {
        released.append(item);  // copied again meanwhile: the newer one stays
        continue;
      }
      if (taken->pinnedAt >= 0) {
        d->pinned.insert(std::min(taken->pinnedAt, d->pinned.size()), item);
        d->pinnedDirty = true;
      } else {
        qsizetype at = 0;
        while (at < list.size() && !list[at]->Created.before(item->Created)) ++at;
        list.insert(at, item);
        d->indexLocked(item);
        d->mayListSecrets = d->mayListSecrets || !item->Secret.isEmpty();
      }
      restored.append(item);
    }
    if (!restored.isEmpty()) {
      // Back over the limit, or past the expiry, an item goes as any other would.
      const QList<ItemPtr> pruned = pruneLocked(d->clock());
      for (const ItemPtr& item : pruned) restored.removeOne(item);
      released.append(pruned);
    }
    removeFilesAfterSaveLocked(released);
  }
  if (!restored.isEmpty()) changed();
  return restored;
}

void Store::Release(const QList<ItemPtr>& items) {
  bool released = false, journalled = false;
  {
    std::lock_guard lock(d->mu);
    for (const ItemPtr& item : items) {
      if (!untake(d->taken, item)) continue;
      noteLocked(StoreOp::Kind::Delete, item);
      journalled = true;
      removeFilesAfterSaveLocked({item});
      released = released || !item->Image.isEmpty();
    }
  }
  // The save may have been written already: the next one deletes the files.
  if (released) scheduleSave();
  if (journalled) d->notifyJournal();
}

void Store::releaseTakenLocked() {
  for (const TakenItem& t : std::exchange(d->taken, {})) removeFilesAfterSaveLocked({t.item});
}
