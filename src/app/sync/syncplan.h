#pragma once
// The two translations between the store and the folder's events: the user's changes
// into this device's events, and a merged history into the store's changes.

#include "core/store.h"
#include "sync/event.h"
#include "sync/merge.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

// What this device has seen of the shared history: the newest stamp of all, and of each
// content, so that what it writes next sorts after them and a delete or clear reaches
// no further than what it saw.
struct SeenStamps {
  Timestamp newest;
  QHash<QString, Timestamp> byHash;

  void see(const SyncEvent& e);
  // This device's stamp for its next event, now seen.
  Timestamp next(const Timestamp& clock);
};

// The events of the user's changes (ops from the store's journal), leaving out what may
// not leave the machine (shareable). image: the sealed blob's name for an image item, or
// nothing when it cannot be written (the item then stays here).
QList<SyncEvent> eventsFor(const QList<StoreOp>& ops, const QString& device,
                           const QList<ExcludedApp>& excluded, SeenStamps& seen, const Timestamp& clock,
                           const std::function<std::optional<QString>(const Item&)>& image);

// The events of the user's changes made while this device was away from the folder (sync
// configured but not running, or still opening), to be written once it is there: each
// reaches only as far as this device had seen when it was made, not as far as the folder
// shows now. Adds and uses are left to eventsForUnshared, which finds them in the items;
// items are the lists at the time; device is left empty.
QList<SyncEvent> eventsWhileAway(const QList<StoreOp>& ops, const QList<ItemPtr>& items,
                                 const QList<ExcludedApp>& excluded, const Timestamp& clock);

// Adds for the shareable items that no event carries yet (a history from before sharing),
// with their own times, and uses for those used here later than any event says.
QList<SyncEvent> eventsForUnshared(const QList<ItemPtr>& items, const QList<SyncEvent>& known,
                                   const QString& device, const QList<ExcludedApp>& excluded,
                                   const std::function<std::optional<QString>(const Item&)>& image);

struct MergePlan {
  QList<QString> pin, unpin;  // existing items whose pin changed, by ID
  MergeChanges changes;
  bool missingBlob = false;  // an image left out for now: its blob has not arrived
  bool empty() const {
    return pin.isEmpty() && unpin.isEmpty() && changes.add.isEmpty() && changes.remove.isEmpty() &&
           changes.times.isEmpty() && !reorders;
  }
  bool reorders = false;  // the pinned items' order differs
};

// What turns local (the store's lists) into merged. blob: an image's bytes by its blob name.
MergePlan planMerge(const QList<ItemPtr>& local, const SyncHistory& merged,
                    const std::function<std::optional<QByteArray>(const QString&)>& blob);
