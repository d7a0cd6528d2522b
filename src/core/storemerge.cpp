// Sharing the history with other devices: the journal of the user's changes, and a merge
// with what the other devices did, applied in one step.

#include "core/store.h"

#include "core/files.h"
#include "core/log.h"
#include "core/secrets.h"
#include "core/storeprivate.h"
#include "core/thumbnail.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>

using namespace storeparts;

namespace {

// Set while another device's changes are applied on this thread.
thread_local int t_quiet = 0;

}  // namespace

Store::QuietChanges::QuietChanges() {
  ++t_quiet;
}
Store::QuietChanges::~QuietChanges() {
  --t_quiet;
}

void Store::noteLocked(StoreOp::Kind kind, ItemPtr item, Timestamp upTo) {
  if (d->journalNotify && t_quiet == 0) d->journal.append(StoreOp{kind, std::move(item), upTo});
}

void Store::Journal(std::function<void()> notify) {
  std::lock_guard lock(d->mu);
  d->journalNotify = std::move(notify);
  if (!d->journalNotify) d->journal.clear();
}

Store::JournalTake Store::TakeJournal() {
  awaitLoad();
  std::lock_guard lock(d->mu);
  JournalTake out;
  out.ops = std::exchange(d->journal, {});
  out.items = d->pinned;
  if (d->items) out.items += *d->items;
  return out;
}

void Store::ApplyMerge(MergeChanges changes) {
  awaitLoad();
  // Held throughout, as by Add: no clear or orphan cleaning runs while the new files
  // are written but not yet listed.
  std::lock_guard fsLock(d->fsMu);
  QSet<QString> present;
  {
    std::lock_guard lock(d->mu);
    for (const ItemPtr& item : std::as_const(d->pinned)) present.insert(item->Hash);
    if (d->items)
      for (const ItemPtr& item : std::as_const(*d->items)) present.insert(item->Hash);
    // Deleted here and awaiting its undo: not brought back by events that predate it.
    for (const TakenItem& t : std::as_const(d->taken)) present.insert(t.item->Hash);
  }
  QList<ItemPtr> fresh;
  for (auto& [item, bytes] : changes.add) {
    if (present.contains(item.Hash)) continue;
    if (item.Kind == kind::Image) {
      item.Image = item.ID + QStringLiteral(".png");
      const QString path = imagePath(item);
      if (Error e = files::writeFile(path, bytes)) {
        QFile::remove(path);
        vlog::line(QStringLiteral("vellumbox: sync: %1").arg(e.message()));
        continue;
      }
      if (Error e = writeThumbnail(thumbPath(item), bytes))
        vlog::line(QStringLiteral("vellumbox: thumbnail: %1").arg(e.message()));
    }
    // This machine's rules decide what it keeps in memory only.
    item.Secret = secrets::detect(item);
    item.search = searchKey(item);
    present.insert(item.Hash);
    fresh.append(std::make_shared<const Item>(std::move(item)));
  }

  bool any = !fresh.isEmpty();
  {
    std::lock_guard lock(d->mu);
    QList<ItemPtr>& items = d->items ? *d->items : d->items.emplace();
    QList<ItemPtr> removed;
    const QSet<QString> gone(changes.remove.cbegin(), changes.remove.cend());
    const auto take = [&](QList<ItemPtr>& list) {
      return list.removeIf([&](const ItemPtr& item) {
        if (!gone.contains(item->ID)) return false;
        removed.append(item);
        return true;
      });
    };
    take(items);
    if (take(d->pinned) > 0) d->pinnedDirty = true;
    for (ItemPtr& item : fresh) {
      if (item->Pinned) {
        d->pinned.append(std::move(item));
        d->pinnedDirty = true;
      } else {
        items.append(std::move(item));
      }
    }

    QHash<QString, Timestamp> times;
    for (const auto& [id, at] : changes.times) times.insert(id, at);
    const auto retime = [&](QList<ItemPtr>& list) {
      bool changedAny = false;
      for (ItemPtr& item : list) {
        const auto t = times.constFind(item->ID);
        if (t == times.cend() || !laterThan(*t, item->Created)) continue;
        auto copy = std::make_shared<Item>(*item);
        copy->Created = *t;
        item = std::move(copy);
        changedAny = true;
      }
      return changedAny;
    };
    if (retime(d->pinned)) d->pinnedDirty = true;
    any = retime(items) || any || !removed.isEmpty();

    std::stable_sort(items.begin(), items.end(), [](const ItemPtr& a, const ItemPtr& b) {
      if (laterThan(a->Created, b->Created)) return true;
      if (laterThan(b->Created, a->Created)) return false;
      return a->Hash < b->Hash;
    });
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < changes.pinnedOrder.size(); ++i) rank.insert(changes.pinnedOrder[i], i);
    const QList<ItemPtr> before = d->pinned;
    std::stable_sort(d->pinned.begin(), d->pinned.end(), [&](const ItemPtr& a, const ItemPtr& b) {
      return rank.value(a->ID, -1) < rank.value(b->ID, -1);
    });
    if (d->pinned != before) {
      d->pinnedDirty = true;
      any = true;
    }
    any = d->pinnedDirty || any;
    // Items came in, and were replaced, all through the list: indexed afresh, and any may
    // be a secret.
    d->indexAllLocked();
    d->mayListSecrets = true;

    removed.append(pruneLocked(d->clock()));
    removeFilesAfterSaveLocked(removed);
  }
  if (any) changed();
}
