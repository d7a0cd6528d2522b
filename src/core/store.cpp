#include "core/store.h"

#include "core/damagedindex.h"
#include "core/files.h"
#include "core/historyread.h"
#include "core/itemsjson.h"
#include "core/log.h"
#include "core/search.h"
#include "core/secrets.h"
#include "core/storeprivate.h"
#include "core/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

using namespace std::chrono;
using namespace storeparts;

namespace {
constexpr auto kSaveDelay = milliseconds(400);
constexpr auto kMaxSaveDelay = seconds(2);
// Saves held back while a damaged index cannot be kept aside, before saving over it.
constexpr int kKeepAttempts = 3;
constexpr qint64 kMinLimit = 10;
}  // namespace

namespace {

std::optional<qsizetype> indexOfHash(const QList<ItemPtr>& items, const QString& hash) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->Hash == hash) return i;
  return std::nullopt;
}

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

// Moves items[i] to the front, replacing it with the copy.
void moveToFront(QList<ItemPtr>& items, qsizetype i, ItemPtr copy) {
  if (i == 0) {
    items[0] = std::move(copy);
  } else {
    items.removeAt(i);
    items.prepend(std::move(copy));
  }
}

}  // namespace

std::optional<qsizetype> Store::Private::indexOfHashLocked(const QString& hash) {
  if (!items) return std::nullopt;
  const auto noted = byHash.constFind(hash);
  if (noted == byHash.cend()) return std::nullopt;  // every item in the list is indexed
  // Comparing pointers reads only the list, not the items.
  const QList<ItemPtr>& list = *items;
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].get() == noted.value() && list[i]->Hash == hash) return i;
  // Removed or replaced since: the content may still be in another item.
  const std::optional<qsizetype> i = indexOfHash(list, hash);
  if (i)
    byHash.insert(hash, list[*i].get());
  else
    byHash.remove(hash);
  return i;
}

Store::Store(QString dir) : d(std::make_unique<Private>()) {
  d->dir = std::move(dir);
  d->saver = std::thread([this] { saveLoop(); });
}

Store::~Store() {
  {
    // Nothing is restored after the end: the files of taken items go with the last save.
    std::lock_guard lock(d->mu);
    releaseTakenLocked();
    d->savePending = d->savePending || !d->unsavedRemovals.isEmpty();
  }
  Close();
  {
    std::lock_guard lock(d->mu);
    d->stopping = true;
  }
  d->saveCv.notify_all();
  d->saver.join();
}

Result<StorePtr> Store::OpenStore(const QString& dir, HistoryReadAhead* ahead) {
  for (const QString& path : {dir, dir + QStringLiteral("/images"), dir + QStringLiteral("/icons"),
                              dir + QStringLiteral("/pinned")})
    if (Error e = files::makeDir(path)) return e;

  StorePtr store(new Store(dir));
  Private& d = *store->d;
  if (Error e = store->loadPinned()) return e;
  std::optional<HistoryRead> early;
  std::unique_ptr<PendingDecode> decoding;
  if (ahead && ahead->indexPath() == d.indexPath()) early = ahead->takeRead(&decoding);
  // Read before this process knew the history to be its own: another may have saved since.
  const bool same = early && files::stampOf(d.indexPath()) == early->stamp;
  HistoryRead read = same ? std::move(*early) : readHistory(d.indexPath());
  if (!same) decoding.reset();
  if (read.error) return *read.error;
  if (decoding) {
    // The start-up goes on while the read ahead decodes; the first use of the list waits.
    d.decoding = std::move(decoding);
    d.loaded = false;
    return store;
  }
  if (store->adopt(std::move(read.decoded))) store->cleanOrphans();
  return store;
}

bool Store::adopt(std::optional<Result<QList<ItemPtr>>> decoded) {
  if (!decoded) return true;
  if (decoded->ok()) {
    bool both = false;
    {
      std::lock_guard lock(d->mu);
      d->items = std::move(*decoded).value();
      // A crash between the two saves of a pin leaves the item in both files: it stays
      // pinned. Its copy under "images" is still named by "items.json" on disk, so it goes
      // only after the save that drops it, which is due at once.
      if (!d->pinned.isEmpty()) {
        QSet<QString> pinnedHashes;
        for (const ItemPtr& item : std::as_const(d->pinned)) pinnedHashes.insert(item->Hash);
        QList<ItemPtr> inBoth;
        d->items->removeIf([&](const ItemPtr& item) {
          if (!pinnedHashes.contains(item->Hash)) return false;
          inBoth.append(item);
          return true;
        });
        removeFilesAfterSaveLocked(inBoth);
        both = !inBoth.isEmpty();
      }
      d->indexAllLocked();
    }
    if (both) scheduleSave();
    return true;
  }
  const QString keptAs = damagedindex::nextName(d->indexPath());
  vlog::line(
      QStringLiteral("vellumbox: history unreadable, starting afresh: %1; keeping it as %2")
          .arg(decoded->error().message(),
               keptAs.isEmpty()
                   ? QStringLiteral("nothing, %1 copies are kept already").arg(damagedindex::kMaxCopies)
                   : QFileInfo(keptAs).fileName()));
  std::lock_guard lock(d->mu);
  d->damaged = true;
  return false;  // the lost items' files stay on disk
}

bool Store::completeLoad() {
  if (adopt(d->decoding->take())) cleanOrphans();
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    d->loaded = true;
    if (d->pruneAtLoad) removed = pruneLocked(d->clock());
    removeFilesAfterSaveLocked(removed);
  }
  return !removed.isEmpty();
}

void Store::awaitLoad() const {
  if (!d->decoding) return;
  bool pruned = false;
  auto* self = const_cast<Store*>(this);
  std::call_once(d->loadOnce, [&] { pruned = self->completeLoad(); });
  // Announced once the load is over: the callback may read the store.
  if (pruned) self->changed();
}

void Store::OnChange(std::function<void()> callback) {
  if (!callback) return;
  const std::lock_guard lock(d->listenMu);
  auto listeners = d->onChange ? std::make_shared<std::vector<std::function<void()>>>(*d->onChange)
                               : std::make_shared<std::vector<std::function<void()>>>();
  listeners->push_back(std::move(callback));
  d->onChange = std::move(listeners);
}

void Store::setClock(std::function<Timestamp()> clock) {
  d->clock = std::move(clock);
}

QString Store::dir() const {
  return d->dir;
}
QString Store::imagePath(const QString& fileName) const {
  return d->dir + QStringLiteral("/images/") + fileName;
}
QString Store::imagePath(const Item& item) const {
  return d->dir + (item.Pinned ? QStringLiteral("/pinned/") : QStringLiteral("/images/")) + item.Image;
}
QString Store::thumbPath(const Item& item) const {
  return d->dir + (item.Pinned ? QStringLiteral("/pinned/") : QStringLiteral("/images/")) + item.ID +
         QStringLiteral(".thumb.png");
}
QString Store::iconPath(const QString& fileName) const {
  return d->dir + QStringLiteral("/icons/") + fileName;
}

// ---- changes ----

Error Store::Add(Item item, const QByteArray& imageBytes) {
  awaitLoad();
  std::unique_lock fsLock(d->fsMu);
  std::unique_lock lock(d->mu);
  if (const std::optional<qsizetype> p = indexOfHash(d->pinned, item.Hash)) {
    // A pinned item keeps its place; the copy renews its time and source.
    auto copy = std::make_shared<Item>(*d->pinned[*p]);
    copy->Created = item.Created;
    if (!item.Source.Name.isEmpty()) {
      copy->Source = item.Source;
      copy->search = searchKey(*copy);
    }
    noteLocked(StoreOp::Kind::Add, copy);
    d->pinned[*p] = std::move(copy);
    d->pinnedDirty = true;
    lock.unlock();
    fsLock.unlock();
    changed();
    return {};
  }
  QList<ItemPtr>& items = d->items ? *d->items : d->items.emplace();
  const qsizetype found = d->indexOfHashLocked(item.Hash).value_or(-1);

  if (found < 0) {
    lock.unlock();
    if (!imageBytes.isNull()) {
      const QString name = item.ID + QStringLiteral(".png");
      if (Error e = files::writeFile(imagePath(name), imageBytes)) {
        // Nothing names a file cut short (or left empty) by a full disk: it goes at once.
        QFile::remove(imagePath(name));
        return e;
      }
      item.Image = name;
      if (Error e = writeThumbnail(thumbPath(item), imageBytes))
        vlog::line(QStringLiteral("vellumbox: thumbnail: %1").arg(e.message()));
    }
    item.search = searchKey(item);
    const bool secret = !item.Secret.isEmpty();
    auto stored = std::make_shared<const Item>(std::move(item));
    lock.lock();
    d->mayListSecrets = d->mayListSecrets || secret;
    QList<ItemPtr>& list = d->items ? *d->items : d->items.emplace();
    noteLocked(StoreOp::Kind::Add, stored);
    list.prepend(std::move(stored));
    d->indexLocked(list.first());
    removeFilesAfterSaveLocked(pruneLocked(d->clock()));
    lock.unlock();
    fsLock.unlock();
  } else {
    auto copy = std::make_shared<Item>(*items[found]);
    copy->Created = item.Created;
    copy->Secret = item.Secret;
    if (!item.Source.Name.isEmpty()) {
      copy->Source = item.Source;
      copy->search = searchKey(*copy);
    }
    d->mayListSecrets = d->mayListSecrets || !item.Secret.isEmpty();
    noteLocked(StoreOp::Kind::Add, copy);
    moveToFront(items, found, std::move(copy));
    d->indexLocked(items.first());
    lock.unlock();
    fsLock.unlock();
  }
  changed();
  return {};
}

void Store::Touch(const QString& id) {
  awaitLoad();
  {
    std::lock_guard lock(d->mu);
    if (const std::optional<qsizetype> p = indexOfId(d->pinned, id)) {
      // Used from the panel, a pinned item stays where it is among the pins.
      auto copy = std::make_shared<Item>(*d->pinned[*p]);
      copy->Created = d->clock();
      noteLocked(StoreOp::Kind::Use, copy);
      d->pinned[*p] = std::move(copy);
      d->pinnedDirty = true;
    } else {
      if (!d->items) return;
      const std::optional<qsizetype> i = indexOfId(*d->items, id);
      if (!i) return;
      auto copy = std::make_shared<Item>(*d->items->at(*i));
      copy->Created = d->clock();
      noteLocked(StoreOp::Kind::Use, copy);
      moveToFront(*d->items, *i, std::move(copy));
      d->indexLocked(d->items->first());
    }
  }
  changed();
}

bool Store::Delete(const QString& id) {
  awaitLoad();
  {
    std::lock_guard lock(d->mu);
    ItemPtr removed;
    if (const std::optional<qsizetype> p = indexOfId(d->pinned, id)) {
      removed = d->pinned.takeAt(*p);
      d->pinnedDirty = true;
    } else {
      if (!d->items) return false;
      const std::optional<qsizetype> i = indexOfId(*d->items, id);
      if (!i) return false;
      removed = d->items->takeAt(*i);
    }
    noteLocked(StoreOp::Kind::Delete, removed);
    removeFilesAfterSaveLocked({removed});
  }
  changed();
  return true;
}

void Store::Clear() {
  awaitLoad();
  {
    std::lock_guard fsLock(d->fsMu);
    {
      std::lock_guard lock(d->mu);
      Timestamp upTo;
      if (d->items)
        for (const ItemPtr& item : std::as_const(*d->items))
          if (upTo.before(item->Created)) upTo = item->Created;
      for (const TakenItem& t : std::as_const(d->taken))
        if (!t.item->Pinned && upTo.before(t.item->Created)) upTo = t.item->Created;
      noteLocked(StoreOp::Kind::Clear, nullptr, upTo);
      if (d->items) removeFilesAfterSaveLocked(*d->items);
      releaseTakenLocked();  // cleared, they cannot come back
      d->items.reset();
      d->indexAllLocked();
      // Saved now rather than later: a crash in the next moments must not bring the
      // cleared history back.
      d->savePending = false;
    }
    QList<ItemPtr> removable;
    if (flush(&removable)) {
      removeFilesLocked(removable);
      cleanOrphansLocked();
    } else {
      {
        std::lock_guard lock(d->mu);
        d->cleanAfterSave = true;
      }
      scheduleSave();
    }
  }
  announce();
}

void Store::SetLimit(qint64 n) {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    d->limit = n < kMinLimit ? kMinLimit : n;
    pruneOrDeferLocked(removed);
  }
  if (!removed.isEmpty()) changed();
}

void Store::SetExpireDays(qint64 days) {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    // Held at the largest count of seconds: far longer than any calendar reaches.
    constexpr qint64 kDay = 24 * 60 * 60;
    if (days < 0)
      d->expireSeconds = 0;
    else if (days > std::numeric_limits<qint64>::max() / kDay)
      d->expireSeconds = std::numeric_limits<qint64>::max();
    else
      d->expireSeconds = days * kDay;
    pruneOrDeferLocked(removed);
  }
  if (!removed.isEmpty()) changed();
}

void Store::SetSecretLifetime(qint64 seconds) {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    d->secretSeconds = std::max<qint64>(seconds, 0);
    pruneOrDeferLocked(removed);
  }
  if (!removed.isEmpty()) changed();
}

std::optional<Timestamp> Store::NextForget() const {
  awaitLoad();
  std::lock_guard lock(d->mu);
  if (!d->items || d->secretSeconds <= 0 || !d->mayListSecrets) return std::nullopt;
  std::optional<Timestamp> next;
  for (const ItemPtr& item : std::as_const(*d->items)) {
    if (item->Secret.isEmpty()) continue;
    const Timestamp due = item->Created.plusSeconds(d->secretSeconds);
    if (!next || due.before(*next)) next = due;
  }
  d->mayListSecrets = next.has_value();
  return next;
}

void Store::Prune() {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    pruneOrDeferLocked(removed);
  }
  if (!removed.isEmpty()) changed();
}

void Store::pruneOrDeferLocked(QList<ItemPtr>& removed) {
  if (!d->loaded) {
    d->pruneAtLoad = true;
    return;
  }
  removed = pruneLocked(d->clock());
  removeFilesAfterSaveLocked(removed);
}

QList<ItemPtr> Store::pruneLocked(const Timestamp& now) {
  QList<ItemPtr> removed;
  if (!d->items) return removed;
  QList<ItemPtr>& items = *d->items;
  if (d->secretSeconds > 0 && d->mayListSecrets) {
    // A secret goes once its lifetime has passed: at its due time, not a moment later.
    const Timestamp cutoff = now.plusSeconds(-d->secretSeconds);
    bool kept = false;
    items.removeIf([&](const ItemPtr& item) {
      if (item->Secret.isEmpty()) return false;
      if (cutoff.before(item->Created)) {
        kept = true;
        return false;
      }
      removed.append(item);
      return true;
    });
    d->mayListSecrets = kept;
  }
  if (d->expireSeconds > 0) {
    const Timestamp cutoff = now.plusSeconds(-d->expireSeconds);
    const auto expired = [&](const ItemPtr& item) { return item->Created.before(cutoff); };
    // Most changes expire nothing: the list is copied only when something goes.
    if (std::any_of(items.cbegin(), items.cend(), expired)) {
      QList<ItemPtr> kept;
      kept.reserve(items.size());
      for (const ItemPtr& item : std::as_const(items)) (expired(item) ? removed : kept).append(item);
      items = std::move(kept);
    }
  }
  if (items.size() > d->limit) {
    removed.append(items.mid(d->limit));
    items.resize(d->limit);
  }
  return removed;
}

// ---- reading ----

QList<ItemPtr> Store::Search(const QString& query) const {
  awaitLoad();
  const QStringList words = queryWords(query);
  std::lock_guard lock(d->mu);
  QList<ItemPtr> pinned = words.isEmpty() ? d->pinned : filterItems(d->pinned, words);
  QList<ItemPtr> found;
  if (!d->items || words.isEmpty()) {
    // Nothing to keep ready for the next keystroke: the old list may hold removed items.
    d->searchIndex.clear();
    if (d->items) found = *d->items;
  } else {
    d->searchIndex.update(*d->items);
    found = d->searchIndex.filter(words);
  }
  if (pinned.isEmpty()) return found;
  return pinned + found;
}

ItemPtr Store::Get(const QString& id) const {
  awaitLoad();
  std::lock_guard lock(d->mu);
  if (const std::optional<qsizetype> p = indexOfId(d->pinned, id)) return d->pinned[*p];
  if (!d->items) return nullptr;
  const std::optional<qsizetype> i = indexOfId(*d->items, id);
  return i ? d->items->at(*i) : nullptr;
}

qsizetype Store::Len() const {
  awaitLoad();
  std::lock_guard lock(d->mu);
  return d->pinned.size() + (d->items ? d->items->size() : 0);
}

// ---- saving ----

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
