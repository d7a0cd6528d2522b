#pragma once
// The store's inner state, shared by the files that make up the store: store.cpp (opening,
// changes, reading, saving), storepins.cpp (pinning), storetaken.cpp (taking items out
// for undo) and storefiles.cpp (image, preview and icon files). Nothing outside the store
// includes it.

#include "core/historyread.h"
#include "core/item.h"
#include "core/search.h"
#include "core/store.h"
#include "core/timestamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace storeparts {

constexpr qint64 kDefaultLimit = 500;
constexpr qint64 kDefaultSecretSeconds = 10 * 60;
inline const QString kIndex = QStringLiteral("items.json");
inline const QString kPinned = QStringLiteral("pinned.json");

// An item Take removed. A pinned one remembers its place among the pins, which are not
// ordered by time.
struct TakenItem {
  ItemPtr item;
  qsizetype pinnedAt = -1;
};

inline std::optional<qsizetype> indexOfId(const QList<ItemPtr>& items, const QString& id) {
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->ID == id) return i;
  return std::nullopt;
}

}  // namespace storeparts

struct Store::Private {
  QString dir;
  std::function<Timestamp()> clock = &Timestamp::now;
  // The change listeners, replaced whole on each OnChange so that a change calls them
  // without holding listenMu.
  std::mutex listenMu;
  std::shared_ptr<const std::vector<std::function<void()>>> onChange;
  // The journal of the user's changes (Journal): on while notify is set; both under mu.
  std::function<void()> journalNotify;
  QList<StoreOp> journal;

  std::mutex fsMu;  // before mu
  std::mutex mu;
  std::optional<QList<ItemPtr>> items = QList<ItemPtr>();  // absent after a clear
  qint64 limit = storeparts::kDefaultLimit;
  qint64 expireSeconds = 0;                                  // 0: never
  qint64 secretSeconds = storeparts::kDefaultSecretSeconds;  // 0: until quit
  // The pinned items, newest pin first; never pruned.
  QList<ItemPtr> pinned;
  bool pinnedDirty = false;  // "pinned.json" is behind the list
  // Unpinned since the last save: "items.json" does not name them yet, so the next save
  // writes them into "pinned.json" once more before it writes "items.json".
  QList<ItemPtr> unpinning;
  // The pending save, watched by the save thread: due 400 ms after the last change, and
  // never later than 2 s after the first change it has not written.
  bool savePending = false;
  std::chrono::steady_clock::time_point saveDue;
  std::chrono::steady_clock::time_point firstUnsaved;
  bool stopping = false;
  std::condition_variable saveCv;
  // Items removed from the list whose files wait for a save that no longer names them:
  // until it is on disk, "items.json" still does, and a crash must not find them gone.
  QList<ItemPtr> unsavedRemovals;
  // Items Take removed that may still be restored: their files stay until Release.
  QList<storeparts::TakenItem> taken;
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

  // Whether the list may hold an unpinned secret: false once a look found none, until a
  // secret comes in (Add, Restore, Unpin), so that a long history is not read through for
  // secrets at every change. Under mu.
  bool mayListSecrets = true;
  // Where each content is in the list, so that a repeated copy is found without reading
  // every item of a long history: every item that enters the list is indexed; an item removed
  // or replaced since leaves its entry behind, which a look-up checks against the list.
  // Under mu.
  QHash<QString, const Item*> byHash;
  void indexLocked(const ItemPtr& item) {
    byHash.insert(item->Hash, item.get());
    // The entries left behind go once they outnumber the items.
    if (byHash.size() > 2 * (items ? items->size() : 0) + 64) indexAllLocked();
  }
  void indexAllLocked() {
    byHash.clear();
    if (!items) return;
    byHash.reserve(items->size());
    // From the oldest, so that of two items with one content (a file edited by hand) the
    // first is found, as a scan from the top would.
    for (qsizetype i = items->size(); i-- > 0;) byHash.insert(items->at(i)->Hash, items->at(i).get());
  }
  // The first item in the list with that content.
  std::optional<qsizetype> indexOfHashLocked(const QString& hash);

  // Called after a journalled change with no lock held.
  void notifyJournal() {
    std::function<void()> notify;
    {
      std::lock_guard lock(mu);
      notify = journalNotify;
    }
    if (notify) notify();
  }

  QString indexPath() const { return dir + u'/' + storeparts::kIndex; }
  QString pinnedPath() const { return dir + u'/' + storeparts::kPinned; }
  QString folder(const QString& name) const { return dir + u'/' + name; }
};
