#include "core/store.h"

#include "core/files.h"
#include "core/itemsjson.h"
#include "core/log.h"
#include "core/search.h"
#include "core/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using namespace std::chrono;

namespace {
constexpr auto kSaveDelay = milliseconds(400);
constexpr qint64 kDefaultLimit = 500;
constexpr qint64 kMinLimit = 10;
const QString kIndex = QStringLiteral("items.json");
}  // namespace

struct Store::Private {
  QString dir;
  std::function<Timestamp()> clock = &Timestamp::now;
  std::function<void()> onChange;

  std::mutex fsMu;  // before mu
  std::mutex mu;
  std::optional<QList<ItemPtr>> items = QList<ItemPtr>();  // absent after a clear
  qint64 limit = kDefaultLimit;
  qint64 expireSeconds = 0;  // 0: never
  // The pending save: due time, watched by the save thread.
  bool savePending = false;
  steady_clock::time_point saveDue;
  bool stopping = false;
  std::condition_variable saveCv;

  // Serialises whole saves, so two never write the temporary file at once. Never taken
  // while mu is held.
  std::mutex flushMu;
  bool damaged = false;  // "items.json" is undecodable: move it aside at the first save
  std::thread saver;

  QString indexPath() const { return dir + u'/' + kIndex; }
  QString folder(const QString& name) const { return dir + u'/' + name; }
};

namespace {

std::optional<qsizetype> indexOfId(const QList<ItemPtr>& items, const QString& id) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->ID == id) return i;
  return std::nullopt;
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

void cleanDir(const QString& folder, const QSet<QString>& keep) {
  QDir dir(folder);
  if (!dir.exists()) return;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) continue;
    if (keep.contains(entry.fileName())) continue;
    QFile file(entry.filePath());
    if (!file.remove())
      vlog::line(QStringLiteral("vellumbox: remove orphan %1: %2").arg(entry.fileName(), file.errorString()));
  }
}

}  // namespace

Store::Store(QString dir) : d(std::make_unique<Private>()) {
  d->dir = std::move(dir);
  d->saver = std::thread([this] { saveLoop(); });
}

Store::~Store() {
  Close();
  {
    std::lock_guard lock(d->mu);
    d->stopping = true;
  }
  d->saveCv.notify_all();
  d->saver.join();
}

Result<StorePtr> Store::OpenStore(const QString& dir) {
  for (const QString& path : {dir, dir + QStringLiteral("/images"), dir + QStringLiteral("/icons")})
    if (Error e = files::makeDir(path)) return e;

  StorePtr store(new Store(dir));
  Private& d = *store->d;
  bool notFound = false;
  Result<QByteArray> bytes = files::readFile(d.indexPath(), &notFound, itemsjson::kDecodeSpare);
  bool clean = true;
  if (!bytes.ok() && !notFound) return bytes.error();
  if (bytes.ok()) {
    // The search text is made while decoding, on the same threads.
    Result<QList<ItemPtr>> decoded =
        itemsjson::decode(bytes.value(), [](Item& item) { item.search = searchKey(item); });
    if (decoded.ok()) {
      d.items = std::move(decoded).value();
    } else {
      vlog::line(
          QStringLiteral("vellumbox: history unreadable, starting afresh: %1; keeping it as %2.damaged")
              .arg(decoded.error().message(), kIndex));
      d.damaged = true;
      clean = false;  // the lost items' files stay on disk
    }
  }
  if (clean) store->cleanOrphans();
  return store;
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
QString Store::thumbPath(const Item& item) const {
  return d->dir + QStringLiteral("/images/") + item.ID + QStringLiteral(".thumb.png");
}
QString Store::iconPath(const QString& fileName) const {
  return d->dir + QStringLiteral("/icons/") + fileName;
}

// ---- changes ----

Error Store::Add(Item item, const QByteArray& imageBytes) {
  std::unique_lock fsLock(d->fsMu);
  std::unique_lock lock(d->mu);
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
      if (Error e = files::writeFile(imagePath(name), imageBytes)) return e;
      item.Image = name;
      if (Error e = writeThumbnail(thumbPath(item), imageBytes))
        vlog::line(QStringLiteral("vellumbox: thumbnail: %1").arg(e.message()));
    }
    item.search = searchKey(item);
    auto stored = std::make_shared<const Item>(std::move(item));
    lock.lock();
    QList<ItemPtr>& list = d->items ? *d->items : d->items.emplace();
    list.prepend(std::move(stored));
    const QList<ItemPtr> removed = pruneLocked(d->clock());
    lock.unlock();
    removeFilesLocked(removed);
    fsLock.unlock();
  } else {
    auto copy = std::make_shared<Item>(*items[found]);
    copy->Created = item.Created;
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
  {
    std::lock_guard lock(d->mu);
    if (!d->items) return;
    const std::optional<qsizetype> i = indexOfId(*d->items, id);
    if (!i) return;
    auto copy = std::make_shared<Item>(*d->items->at(*i));
    copy->Created = d->clock();
    moveToFront(*d->items, *i, std::move(copy));
  }
  changed();
}

bool Store::Delete(const QString& id) {
  ItemPtr removed;
  {
    std::lock_guard lock(d->mu);
    if (!d->items) return false;
    const std::optional<qsizetype> i = indexOfId(*d->items, id);
    if (!i) return false;
    removed = d->items->takeAt(*i);
  }
  removeFiles({removed});
  changed();
  return true;
}

void Store::Clear() {
  {
    std::lock_guard fsLock(d->fsMu);
    QList<ItemPtr> removed;
    {
      std::lock_guard lock(d->mu);
      if (d->items) removed = std::move(*d->items);
      d->items.reset();
    }
    removeFilesLocked(removed);
    cleanOrphansLocked();
  }
  changed();
}

void Store::SetLimit(qint64 n) {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    d->limit = n < kMinLimit ? kMinLimit : n;
    removed = pruneLocked(d->clock());
  }
  afterPrune(removed);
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
    removed = pruneLocked(d->clock());
  }
  afterPrune(removed);
}

void Store::Prune() {
  QList<ItemPtr> removed;
  {
    std::lock_guard lock(d->mu);
    removed = pruneLocked(d->clock());
  }
  afterPrune(removed);
}

void Store::afterPrune(const QList<ItemPtr>& removed) {
  if (removed.isEmpty()) return;
  removeFiles(removed);
  changed();
}

QList<ItemPtr> Store::pruneLocked(const Timestamp& now) {
  QList<ItemPtr> removed;
  if (!d->items) return removed;
  QList<ItemPtr>& items = *d->items;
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

// ---- reading ----

QList<ItemPtr> Store::Search(const QString& query) const {
  const QStringList words = queryWords(query);
  std::lock_guard lock(d->mu);
  if (!d->items) return {};
  return filterItems(*d->items, words);
}

ItemPtr Store::Get(const QString& id) const {
  std::lock_guard lock(d->mu);
  if (!d->items) return nullptr;
  const std::optional<qsizetype> i = indexOfId(*d->items, id);
  return i ? d->items->at(*i) : nullptr;
}

qsizetype Store::Len() const {
  std::lock_guard lock(d->mu);
  return d->items ? d->items->size() : 0;
}

// ---- saving ----

void Store::changed() {
  {
    std::lock_guard lock(d->mu);
    d->savePending = true;
    d->saveDue = steady_clock::now() + kSaveDelay;
  }
  d->saveCv.notify_all();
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
      flush();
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
    flush();
  } else {
    // A save already under way on the save thread finishes before Close returns, so the
    // file is final when the program exits.
    std::lock_guard wait(d->flushMu);
  }
}

void Store::flush() {
  std::lock_guard flushLock(d->flushMu);
  QByteArray bytes;
  {
    std::lock_guard lock(d->mu);
    bytes = itemsjson::encode(d->items);
  }
  const QString path = d->indexPath();
  const QString temp = path + QStringLiteral(".tmp");
  if (Error e = files::writeFileSynced(temp, bytes)) {
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
    return;
  }
  if (d->damaged) {
    // Keep the undecodable file for the user instead of overwriting it.
    if (Error e = files::renameOver(path, path + QStringLiteral(".damaged"))) {
      vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
      return;
    }
    d->damaged = false;
  }
  if (Error e = files::renameOver(temp, path))
    vlog::line(QStringLiteral("vellumbox: save: %1").arg(e.message()));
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
  }
  QSet<QString> images, icons;
  for (const ItemPtr& item : items) {
    if (!item->Image.isEmpty()) {
      images.insert(item->Image);
      images.insert(item->ID + QStringLiteral(".thumb.png"));
    }
    if (!item->Source.Icon.isEmpty()) icons.insert(item->Source.Icon);
  }
  cleanDir(d->folder(QStringLiteral("images")), images);
  cleanDir(d->folder(QStringLiteral("icons")), icons);
}

void Store::removeFiles(const QList<ItemPtr>& items) {
  std::lock_guard fsLock(d->fsMu);
  removeFilesLocked(items);
}

void Store::removeFilesLocked(const QList<ItemPtr>& items) {
  for (const ItemPtr& item : items) {
    if (item->Image.isEmpty()) continue;
    QFile::remove(imagePath(item->Image));
    QFile::remove(thumbPath(*item));
  }
}
