// Saving: changes announced to the listeners, and "items.json" and "pinned.json" written by
// a thread of the store's own, 400 ms after the last change and at most 2 s after the first.

#include "core/store.h"

#include "core/damagedindex.h"
#include "core/files.h"
#include "core/itemsjson.h"
#include "core/log.h"
#include "core/storeprivate.h"

#include <QFile>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

using namespace std::chrono;

namespace {

constexpr auto kSaveDelay = milliseconds(400);
constexpr auto kMaxSaveDelay = seconds(2);
// Saves held back while a damaged index cannot be kept aside, before saving over it.
constexpr int kKeepAttempts = 3;

// What "items.json" holds: the history without its secrets.
std::optional<QList<ItemPtr>> savedHistory(const std::optional<QList<ItemPtr>>& items) {
  if (!items) return items;
  const auto secret = [](const ItemPtr& item) { return !item->Secret.isEmpty(); };
  if (std::none_of(items->begin(), items->end(), secret)) return items;
  QList<ItemPtr> kept;
  for (const ItemPtr& item : *items)
    if (!secret(item)) kept.append(item);
  return kept;
}

}  // namespace

void Store::changed() {
  scheduleSave();
  announce();
}

void Store::scheduleSave() {
  {
    std::lock_guard lock(d->mu);
    const auto now = steady_clock::now();
    if (!d->savePending) {
      d->savePending = true;
      d->firstUnsaved = now;
    }
    // A steady stream of changes still reaches the disk every 2 s.
    d->saveDue = std::min(now + kSaveDelay, d->firstUnsaved + kMaxSaveDelay);
  }
  d->saveCv.notify_all();
}

void Store::announce() {
  std::shared_ptr<const std::vector<std::function<void()>>> listeners;
  {
    const std::lock_guard lock(d->listenMu);
    listeners = d->onChange;
  }
  if (listeners)
    for (const std::function<void()>& listener : *listeners) listener();
  d->notifyJournal();
}

void Store::saveLoop() {
  std::unique_lock lock(d->mu);
  while (!d->stopping) {
    if (!d->savePending) {
      d->saveCv.wait(lock);
    } else if (steady_clock::now() < d->saveDue) {
      d->saveCv.wait_until(lock, d->saveDue);
    } else {
      d->savePending = false;
      lock.unlock();
      saveAndRemove();
      lock.lock();
    }
  }
}

void Store::Close() {
  bool pending;
  {
    std::lock_guard lock(d->mu);
    pending = d->savePending;
    d->savePending = false;
  }
  if (pending) {
    saveAndRemove();
  } else {
    // A save already under way on the save thread finishes before Close returns, so the
    // file is final when the program exits.
    std::lock_guard wait(d->flushMu);
  }
}

void Store::saveAndRemove() {
  QList<ItemPtr> removable;
  bool clean = false;
  if (!flush(&removable, &clean)) return;
  std::lock_guard fsLock(d->fsMu);
  removeFilesLocked(removable);
  if (clean) cleanOrphansLocked();
}

bool Store::flush(QList<ItemPtr>* removable, bool* clean) {
  std::lock_guard flushLock(d->flushMu);
  std::optional<QList<ItemPtr>> history;
  QList<ItemPtr> pinned, removed, unpinning;
  bool cleanAfter = false, pinnedDirty = false;
  {
    // Only the lists are taken under the lock (their copies share the items, which never
    // change): encoding a large history takes long, and a copy being recorded or a search
    // must not wait for it.
    std::lock_guard lock(d->mu);
    history = d->items;
    pinnedDirty = std::exchange(d->pinnedDirty, false);
    unpinning = std::exchange(d->unpinning, {});
    if (pinnedDirty) pinned = d->pinned;
    // Everything removed so far is missing from these lists.
    removed = std::exchange(d->unsavedRemovals, {});
    cleanAfter = std::exchange(d->cleanAfterSave, false);
  }
  std::optional<QList<ItemPtr>> saved = savedHistory(history);
  const QByteArray bytes = itemsjson::encode(saved);
  QByteArray pinnedBytes, pinnedAfter;
  if (pinnedDirty) {
    // The list that gains an item is written first: an item just unpinned stays in
    // "pinned.json" until "items.json" names it.
    pinnedBytes = itemsjson::encode(unpinning.isEmpty() ? pinned : pinned + unpinning);
    if (!unpinning.isEmpty()) pinnedAfter = itemsjson::encode(pinned);
  }
  {
    // The copies are let go of under the lock: a change that finds the list no longer
    // shared reuses its storage in place, and must see this thread's reads of it as done.
    std::lock_guard lock(d->mu);
    saved.reset();
    history.reset();
    pinned = {};
  }
  if ((!pinnedDirty || writePinned(pinnedBytes)) && writeIndex(bytes)) {
    // Should this last write fail, both files name the unpinned items, which the next
    // opening keeps pinned: it is retried by the next save.
    if (!pinnedAfter.isNull() && !writePinned(pinnedAfter)) {
      std::lock_guard lock(d->mu);
      d->pinnedDirty = true;
      d->unsavedRemovals = removed + d->unsavedRemovals;
      d->cleanAfterSave = d->cleanAfterSave || cleanAfter;
      return false;
    }
    *removable = std::move(removed);
    if (clean) *clean = cleanAfter;
    return true;
  }
  std::lock_guard lock(d->mu);
  d->unsavedRemovals = removed + d->unsavedRemovals;
  d->cleanAfterSave = d->cleanAfterSave || cleanAfter;
  d->pinnedDirty = d->pinnedDirty || pinnedDirty;
  d->unpinning = unpinning + d->unpinning;
  return false;
}

bool Store::writeIndex(const QByteArray& bytes) {
  const QString path = d->indexPath();
  const QString temp = path + QStringLiteral(".tmp");
  if (Error e = files::writeFileSynced(temp, bytes)) {
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
    return false;
  }
  if (d->damaged) {
    // Keep the undecodable file for the user instead of writing over it; when that keeps
    // failing, saving the history matters more.
    if (Error e = damagedindex::keep(path)) {
      if (++d->keepFailures < kKeepAttempts) {
        vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
        QFile::remove(temp);
        return false;
      }
      vlog::line(QStringLiteral("vellumbox: save: %1; saving over it").arg(e.message()));
    }
    d->damaged = false;
  }
  if (Error e = files::renameOver(temp, path)) {
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
    return false;
  }
  return true;
}
