#pragma once
// The history: an ordered list of immutable items, their image and icon files, and
// "items.json", saved 400 ms after the last change (and at most 2 s after the first
// unsaved one). A removed item's files are deleted only once a save that no longer names
// it is on disk, so a crash never leaves an index naming files that are gone; an item
// taken out to be restored perhaps (Take) keeps them until it is given up.
//
// Pinned items are kept apart from the history, in "pinned.json" and under "pinned/": no
// limit, expiry or clear removes them, and a reader that knows only "items.json" still reads
// it as before. An item is in one list or the other; moving between them writes the list that
// gains it first, so a crash between the two saves finds it in both, and the opening keeps
// the pinned one. Unpinned items the capture marked as secrets (Item::Secret) are never
// saved and are forgotten after their lifetime.
//
// Locks: fsMu (the files in "images" and "icons"; held through a whole Add or Clear)
// before mu (the list, limit, expiry and pending save). No file is written while mu is held.
// A list still being decoded at open is waited for before either is taken.

#include "core/error.h"
#include "core/item.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Store;
class HistoryReadAhead;
using StorePtr = std::shared_ptr<Store>;

// A change the user made, as noted for sharing the history (Store::Journal).
struct StoreOp {
  enum class Kind { Add, Use, Delete, Clear, Pin, Unpin };
  Kind kind = Kind::Add;
  ItemPtr item;    // as it is after the change (Delete: as it was); null for Clear
  Timestamp upTo;  // Clear: the newest time among the items it removed

  friend bool operator==(const StoreOp&, const StoreOp&) = default;
};

// What a merge with other devices' histories changes (Store::ApplyMerge). Items are named
// by ID.
struct MergeChanges {
  // New items, pinned or not, with their image's bytes for an image.
  QList<std::pair<Item, QByteArray>> add;
  QList<QString> remove;
  // Times only ever move forward: a use made here meanwhile keeps its time.
  QList<std::pair<QString, Timestamp>> times;
  // The pinned items' order; pins not named keep their place before these.
  QList<QString> pinnedOrder;
};

class Store {
public:
  // Opens (creating) the history folder. Fails when a folder cannot be created or
  // "items.json" exists but cannot be read. ahead: "items.json" read ahead (historyread.h),
  // taken when the file has not changed since; when its decoding is still under way, the
  // store opens at once and the first call that uses the list waits for it.
  static Result<StorePtr> OpenStore(const QString& dir, HistoryReadAhead* ahead = nullptr);
  ~Store();

  // Adds a listener, called after every change, with no lock held, on the thread that made
  // the change; it stays for the store's life. Any thread.
  void OnChange(std::function<void()> callback);

  void SetLimit(qint64 n);
  void SetExpireDays(qint64 days);
  // How long an unpinned secret is kept after it was last copied or used; 0: until quit.
  void SetSecretLifetime(qint64 seconds);
  void Prune();
  // When the next unpinned secret is due to be forgotten (Prune then removes it).
  std::optional<Timestamp> NextForget() const;

  // Moves an item to the top of the pinned items, or back to the top of the history.
  // False when there is no such item in the other list, or its files could not be moved.
  bool Pin(const QString& id);
  bool Unpin(const QString& id);

  Error Add(Item item, const QByteArray& imageBytes = {});
  void Touch(const QString& id);
  bool Delete(const QString& id);
  // Deletion that can be taken back: removes the item as Delete does and returns it, but
  // keeps its files until Release (or Clear, or the store's end) gives it up. Null when no item has
  // that ID.
  ItemPtr Take(const QString& id);
  // Puts items that Take removed back into the history, each before the first item older
  // than it, as if it had never gone. An item given up meanwhile is not put back, nor is
  // one whose content is in the history again (a later copy of it); the latter is given
  // up. Returns the items put back.
  QList<ItemPtr> Restore(const QList<ItemPtr>& items);
  // Items that Take removed and will not be restored: their files are deleted once a save
  // that no longer names them is on disk.
  void Release(const QList<ItemPtr>& items);
  // Returns once the emptied history is on disk (unless that save fails; then it is
  // retried like any other).
  void Clear();

  // Makes an image item's preview again from its image, for a preview that is missing or
  // does not decode (a full disk cut it short). Written only while the item is in the
  // history, so the preview of an item removed meanwhile never comes back.
  Error RemakeThumbnail(const QString& id);

  // Pinned matches first, then the history's.
  QList<ItemPtr> Search(const QString& query) const;
  ItemPtr Get(const QString& id) const;
  qsizetype Len() const;

  // Writes a pending save at once.
  void Close();

  // Sharing the history: while on, every Add, Touch, Delete, Clear, Pin, Unpin and Release
  // is noted for TakeJournal (pruning, forgetting, Take and Restore are not, nor is any
  // change made inside a QuietChanges on its thread). notify is called after each change,
  // with no lock held, on the thread that made it. Off (an empty notify) drops the notes.
  void Journal(std::function<void()> notify);
  // The notes so far, and both lists (pinned first) as they stand after them, taken at
  // one moment.
  struct JournalTake {
    QList<StoreOp> ops;
    QList<ItemPtr> items;
  };
  JournalTake TakeJournal();
  // Changes made while one lives on this thread are not noted: another device made them.
  class QuietChanges {
  public:
    QuietChanges();
    ~QuietChanges();
    QuietChanges(const QuietChanges&) = delete;
    QuietChanges& operator=(const QuietChanges&) = delete;
  };
  // Applies a merge in one step and unnoted; items changed meanwhile keep their change
  // (an ID no longer there is skipped; a new item whose content is there already, or
  // taken out by Take, is not added). The history then stands in time order again, and is
  // pruned.
  void ApplyMerge(MergeChanges changes);

  // The history folder and its files. An item's files are under "pinned" while it is
  // pinned, else under "images" (where imagePath of a bare file name points).
  QString dir() const;
  QString imagePath(const QString& fileName) const;
  QString imagePath(const Item& item) const;
  QString thumbPath(const Item& item) const;
  QString iconPath(const QString& fileName) const;

  // The clock for expiry and Touch; Timestamp::now unless a test sets another.
  // Set it before other threads use the store.
  void setClock(std::function<Timestamp()> clock);

private:
  explicit Store(QString dir);
  // The decoded list taken in (nothing: no file); false when it did not decode, and the
  // orphan cleaning must not run.
  bool adopt(std::optional<Result<QList<ItemPtr>>> decoded);
  // Takes in a decoding left pending at open, then prunes if asked meanwhile; once.
  // Whether that pruned anything.
  bool completeLoad();
  void awaitLoad() const;
  // Prunes now, or once the pending list is in; mu held.
  void pruneOrDeferLocked(QList<ItemPtr>& removed);
  // A change: schedules the save and calls the callback.
  void changed();
  void scheduleSave();
  void announce();
  void saveLoop();
  // Saves, then deletes the files of the items that save no longer names.
  void saveAndRemove();
  // Writes "items.json" as the list stands. On success the items removed before it was
  // encoded are handed back, their files now safe to delete, and clean says whether a
  // cleared history still awaits its orphan cleaning; on failure they wait for the next.
  bool flush(QList<ItemPtr>* removable, bool* clean = nullptr);
  bool writeIndex(const QByteArray& bytes);
  bool writePinned(const QByteArray& bytes);
  Error loadPinned();
  bool movePinnedFiles(const Item& item, bool toPinned);
  QList<ItemPtr> pruneLocked(const Timestamp& now);
  // Gives up every taken item: its files go after the next save; mu held.
  void releaseTakenLocked();
  // Queues the files of removed items for deletion after the next save; mu held.
  void removeFilesAfterSaveLocked(const QList<ItemPtr>& removed);
  void cleanOrphans();
  void cleanOrphansLocked();
  void removeFilesLocked(const QList<ItemPtr>& items);
  // Notes op for the journal when it is on and the change is not quiet; mu held.
  void noteLocked(StoreOp::Kind kind, ItemPtr item, Timestamp upTo = {});

  struct Private;
  std::unique_ptr<Private> d;
};
