#pragma once
// The shared history as a pure function of the local items and every device's events, so
// that devices that have seen the same events show the same history whatever order the
// events came in, and however often.
//
// By content hash:
// - an item's newest use is the latest of its adds, uses, pins and unpins on any device;
//   it decides the item's place (newest first; equal times by hash);
// - its content is that of its latest add (equal times: the device id, then the source);
// - a delete removes it when its newest use is no later than the delete's upTo; a clear
//   removes every unpinned item whose newest use is no later than the clear's upTo;
// - it is pinned when its latest pin or unpin (later than any delete's upTo) is a pin;
//   pinned items come first, latest pin first, and no clear, limit or expiry removes them;
// - a use, pin or unpin of content that no add carries is ignored;
// - the limit and the expiry apply to the unpinned items after all of that.
//
// Clock skew: every time is the writing device's stamp, and a delete or clear reaches only
// as far as upTo, the newest use its device had seen, never the device's own clock. A
// device whose clock runs an hour ahead therefore removes nothing another device used
// after the uses it had seen; only a copy stamped by a clock behind the one it had seen
// (a use made within the skew, before its maker saw that newer stamp) can fall under it.
// A device stamps with nextStamp, so what it does after seeing an event sorts after it.

#include "core/excludedapps.h"
#include "core/item.h"
#include "sync/event.h"

#include <QList>
#include <QString>

struct SyncItem {
  QString hash;
  QString kind;
  QString text;
  QString html;
  QStringList files;
  QString blob;  // the sealed image's name, or empty (an image known only locally)
  qint64 width = 0;
  qint64 height = 0;
  SourceApp source;
  Timestamp lastUse;
  bool pinned = false;
  QString localId;  // the local store's item, when the local history holds it

  friend bool operator==(const SyncItem&, const SyncItem&) = default;
};

struct SyncHistory {
  QList<SyncItem> pinned;
  QList<SyncItem> items;

  friend bool operator==(const SyncHistory&, const SyncHistory&) = default;
};

struct MergeLimits {
  qint64 limit = 0;       // unpinned items kept; 0: no limit
  qint64 expireDays = 0;  // 0: never
  Timestamp now;          // for the expiry
};

// local: the local store's items (device localDevice), which take part as if the local
// device had logged them; events: every device's, the local device's own included.
SyncHistory mergeHistory(const QList<ItemPtr>& local, const QString& localDevice,
                         const QList<SyncEvent>& events, const MergeLimits& limits = {});

// Whether a local item may leave this machine: no detected secret, no excluded application.
bool shareable(const Item& item, const QList<ExcludedApp>& excluded);

// A device's own events reduced to its live state, for a new log: per content its latest
// add, a later use, its latest pin or unpin and its widest delete, and its widest clear.
// Content that every known event (all) removes keeps only its pin and delete. Merging the result
// with the other devices' events gives the same history as merging own.
QList<SyncEvent> compactEvents(const QList<SyncEvent>& own, const QList<SyncEvent>& all);
