#include "core/store.h"

#include "core/damagedindex.h"
#include "core/files.h"
#include "core/historyread.h"
#include "core/itemsjson.h"
#include "core/log.h"
#include "core/search.h"
#include "core/secrets.h"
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

namespace {
constexpr auto kSaveDelay = milliseconds(400);
constexpr auto kMaxSaveDelay = seconds(2);
// Saves held back while a damaged index cannot be kept aside, before saving over it.
constexpr int kKeepAttempts = 3;
constexpr qint64 kDefaultLimit = 500;
constexpr qint64 kMinLimit = 10;
const QString kIndex = QStringLiteral("items.json");
const QString kPinned = QStringLiteral("pinned.json");
constexpr qint64 kDefaultSecretSeconds = 10 * 60;
}  // namespace

namespace {
// An item Take removed. A pinned one remembers its place among the pins, which are not
// ordered by time.
struct TakenItem {
  ItemPtr item;
  qsizetype pinnedAt = -1;
};
}  // namespace

struct Store::Private {
  QString dir;
  std::function<Timestamp()> clock = &Timestamp::now;
  std::function<void()> onChange;

  std::mutex fsMu;  // before mu
  std::mutex mu;
  std::optional<QList<ItemPtr>> items = QList<ItemPtr>();  // absent after a clear
  qint64 limit = kDefaultLimit;
  qint64 expireSeconds = 0;                      // 0: never
  qint64 secretSeconds = kDefaultSecretSeconds;  // 0: until quit
  // The pinned items, newest pin first; never pruned.
  QList<ItemPtr> pinned;
  bool pinnedDirty = false;  // "pinned.json" is behind the list
  // Unpinned since the last save: "items.json" does not name them yet, so the next save
  // writes them into "pinned.json" once more before it writes "items.json".
  QList<ItemPtr> unpinning;
  // The pending save, watched by the save thread: due 400 ms after the last change, and
  // never later than 2 s after the first change it has not written.
  bool savePending = false;
  steady_clock::time_point saveDue;
  steady_clock::time_point firstUnsaved;
  bool stopping = false;
  std::condition_variable saveCv;
  // Items removed from the list whose files wait for a save that no longer names them:
  // until it is on disk, "items.json" still does, and a crash must not find them gone.
  QList<ItemPtr> unsavedRemovals;
  // Items Take removed that may still be restored: their files stay until Release.
  QList<TakenItem> taken;
  // A clear whose save failed: clean the folders after the next save that succeeds.
  bool cleanAfterSave = false;

  // Serialises whole saves, so two never write the temporary file at once. Taken before
  // mu, never while it is held, and never held while fsMu is taken.
  std::mutex flushMu;
  bool damaged = false;     // "items.json" is undecodable: keep it aside at the first save
  int keepFailures = 0;     // saves held back because it could not be kept aside
  SearchIndex searchIndex;  // under mu: the list as the last search saw it
  std::thread saver;

  // A history whose decoding was still under way at open: every use of the list waits for
  // it first (awaitLoad), and the limit and expiry set meanwhile apply once it is in.
  std::unique_ptr<PendingDecode> decoding;  // set at open, before the store is shared
  std::once_flag loadOnce;
  bool loaded = true;        // guarded by mu
  bool pruneAtLoad = false;  // guarded by mu: a limit or expiry was set while not loaded

  QString indexPath() const { return dir + u'/' + kIndex; }
  QString pinnedPath() const { return dir + u'/' + kPinned; }
  QString folder(const QString& name) const { return dir + u'/' + name; }
};

namespace {

// The entry of item, taken out of the taken items.
std::optional<TakenItem> untake(QList<TakenItem>& taken, const ItemPtr& item) {
  for (qsizetype i = 0; i < taken.size(); ++i)
    if (taken[i].item == item) return taken.takeAt(i);
  return std::nullopt;
}

std::optional<qsizetype> indexOfId(const QList<ItemPtr>& items, const QString& id) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->ID == id) return i;
  return std::nullopt;
}

std::optional<qsizetype> indexOfHash(const QList<ItemPtr>& items, const QString& hash) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->Hash == hash) return i;
  return std::nullopt;
}

ItemPtr withPinned(const Item& item, bool pinned) {
  auto copy = std::make_shared<Item>(item);
  copy->Pinned = pinned;
  return copy;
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

// Through a temporary file: the target may be named by the index on disk already (pinned
// and unpinned again before a save), so it is never cut short in place.
Error copyFile(const QString& from, const QString& to) {
  Result<QByteArray> bytes = files::readFile(from);
  if (!bytes.ok()) return bytes.error();
  return files::replaceFile(to, to + QStringLiteral(".tmp"), bytes.value());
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

void Store::OnChange(std::function<void()> callback) {
  d->onChange = std::move(callback);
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
    d->pinned[*p] = std::move(copy);
    d->pinnedDirty = true;
    lock.unlock();
    fsLock.unlock();
    changed();
    return {};
  }
  QList<ItemPtr>& items = d->items ? *d->items : d->items.emplace();
  qsizetype found = -1;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i]->Hash == item.Hash) {
      found = i;
      break;
    }
  }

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
    auto stored = std::make_shared<const Item>(std::move(item));
    lock.lock();
    QList<ItemPtr>& list = d->items ? *d->items : d->items.emplace();
    list.prepend(std::move(stored));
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
    moveToFront(items, found, std::move(copy));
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
      d->pinned[*p] = std::move(copy);
      d->pinnedDirty = true;
    } else {
      if (!d->items) return;
      const std::optional<qsizetype> i = indexOfId(*d->items, id);
      if (!i) return;
      auto copy = std::make_shared<Item>(*d->items->at(*i));
      copy->Created = d->clock();
      moveToFront(*d->items, *i, std::move(copy));
    }
  }
  changed();
}

bool Store::Delete(const QString& id) {
  awaitLoad();
  {
    std::lock_guard lock(d->mu);
    if (const std::optional<qsizetype> p = indexOfId(d->pinned, id)) {
      removeFilesAfterSaveLocked({d->pinned.takeAt(*p)});
      d->pinnedDirty = true;
    } else {
      if (!d->items) return false;
      const std::optional<qsizetype> i = indexOfId(*d->items, id);
      if (!i) return false;
      removeFilesAfterSaveLocked({d->items->takeAt(*i)});
    }
  }
  changed();
  return true;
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
    d->unpinning.append(old);
    removeFilesAfterSaveLocked({old});
    removeFilesAfterSaveLocked(pruneLocked(d->clock()));
    d->pinnedDirty = true;
  }
  changed();
  return true;
}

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
  bool released = false;
  {
    std::lock_guard lock(d->mu);
    for (const ItemPtr& item : items) {
      if (!untake(d->taken, item)) continue;
      removeFilesAfterSaveLocked({item});
      released = released || !item->Image.isEmpty();
    }
  }
  // The save may have been written already: the next one deletes the files.
  if (released) scheduleSave();
}

void Store::Clear() {
  awaitLoad();
  {
    std::lock_guard fsLock(d->fsMu);
    {
      std::lock_guard lock(d->mu);
      if (d->items) removeFilesAfterSaveLocked(*d->items);
      releaseTakenLocked();  // cleared, they cannot come back
      d->items.reset();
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
  if (!d->items || d->secretSeconds <= 0) return std::nullopt;
  std::optional<Timestamp> next;
  for (const ItemPtr& item : std::as_const(*d->items)) {
    if (item->Secret.isEmpty()) continue;
    const Timestamp due = item->Created.plusSeconds(d->secretSeconds);
    if (!next || due.before(*next)) next = due;
  }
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
  if (d->secretSeconds > 0) {
    // A secret goes once its lifetime has passed: at its due time, not a moment later.
    const Timestamp cutoff = now.plusSeconds(-d->secretSeconds);
    items.removeIf([&](const ItemPtr& item) {
      if (item->Secret.isEmpty() || cutoff.before(item->Created)) return false;
      removed.append(item);
      return true;
    });
  }
  if (d->expireSeconds > 0) {
    const Timestamp cutoff = now.plusSeconds(-d->expireSeconds);
    QList<ItemPtr> kept;
    kept.reserve(items.size());
    for (const ItemPtr& item : std::as_const(items))
      (item->Created.before(cutoff) ? removed : kept).append(item);
    if (!removed.isEmpty()) items = std::move(kept);
  }
  if (items.size() > d->limit) {
    removed.append(items.mid(d->limit));
    items.resize(d->limit);
  }
  return removed;
}

void Store::releaseTakenLocked() {
  for (const TakenItem& t : std::exchange(d->taken, {})) removeFilesAfterSaveLocked({t.item});
}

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
  if (d->onChange) d->onChange();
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
  QByteArray bytes, pinnedBytes, pinnedAfter;
  QList<ItemPtr> removed, unpinning;
  bool cleanAfter = false, pinnedDirty = false;
  {
    std::lock_guard lock(d->mu);
    bytes = itemsjson::encode(savedHistory(d->items));
    pinnedDirty = std::exchange(d->pinnedDirty, false);
    unpinning = std::exchange(d->unpinning, {});
    if (pinnedDirty) {
      // The list that gains an item is written first: an item just unpinned stays in
      // "pinned.json" until "items.json" names it.
      pinnedBytes = itemsjson::encode(unpinning.isEmpty() ? d->pinned : d->pinned + unpinning);
      if (!unpinning.isEmpty()) pinnedAfter = itemsjson::encode(d->pinned);
    }
    // Everything removed so far is missing from these bytes.
    removed = std::exchange(d->unsavedRemovals, {});
    cleanAfter = std::exchange(d->cleanAfterSave, false);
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

bool Store::writePinned(const QByteArray& bytes) {
  const QString path = d->pinnedPath();
  if (Error e = files::replaceFile(path, path + QStringLiteral(".tmp"), bytes)) {
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
    return false;
  }
  return true;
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

// ---- files ----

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
