/*
 * Turns the store's changes into events for the folder, and a merged history back into changes for
 * the store. Outgoing events depend on stamps: each is placed after what this device has seen, and
 * a delete or clear carries a bound, upTo, saying how far it reaches. Items no event carries yet
 * are found by content hash instead. In the other direction local items are matched by ID, and the
 * result is only a plan, which the caller applies. Nothing here writes to the store; image bytes
 * are reached through the callbacks.
 */
#include "app/sync/syncplan.h"

#include <QSet>

namespace {

using Op = SyncEvent::Op;

void raise(Timestamp& t, const Timestamp& v) {
  if (laterThan(v, t)) t = v;
}

SyncEvent addEvent(const Item& item, const QString& device, const Timestamp& at, const QString& blob) {
  SyncEvent e;
  e.op = Op::Add;
  e.device = device;
  e.hash = item.Hash;
  e.at = at;
  e.kind = item.Kind;
  e.text = item.Text;
  e.html = item.HTML;
  e.files = item.Files;
  e.blob = blob;
  e.width = item.Width;
  e.height = item.Height;
  e.source = SourceApp{item.Source.Name, item.Source.ID, item.Source.Path, {}, {}};
  return e;
}

}  // namespace

void SeenStamps::see(const SyncEvent& e) {
  raise(newest, e.at);
  // A clear has no hash, so it moves only the overall newest stamp.
  if (!e.hash.isEmpty()) raise(byHash[e.hash], e.at);
}

// Storing the result makes successive calls build on each other, so events made with the same
// clock reading still get stamps in order.
Timestamp SeenStamps::next(const Timestamp& clock) {
  const Timestamp t = nextStamp(clock, newest);
  newest = t;
  return t;
}

QList<SyncEvent> eventsFor(const QList<StoreOp>& ops, const QString& device,
                           const QList<ExcludedApp>& excluded, SeenStamps& seen, const Timestamp& clock,
                           const std::function<std::optional<QString>(const Item&)>& image) {
  QList<SyncEvent> out;
  for (const StoreOp& op : ops) {
    SyncEvent e;
    e.device = device;
    if (op.kind == StoreOp::Kind::Clear) {
      e.op = Op::Clear;
      // As far as this device had seen, never its own clock.
      e.upTo = op.upTo;
      // Must come before next, which moves newest to the clear's own stamp; the bound would then
      // cover more than was seen.
      raise(e.upTo, seen.newest);
      e.at = seen.next(clock);
      out += e;
      continue;
    }
    const Item& item = *op.item;
    if (!shareable(item, excluded)) continue;
    switch (op.kind) {
      case StoreOp::Kind::Add: {
        QString blob;
        if (item.Kind == kind::Image) {
          const std::optional<QString> name = image(item);
          // Continues with the next op, before a stamp is used up.
          if (!name) continue;
          blob = *name;
        }
        // Stamped with the copy's own time where the stamps allow it.
        e = addEvent(item, device, seen.next(item.Created), blob);
        break;
      }
      case StoreOp::Kind::Use:
        e.op = Op::Use;
        break;
      case StoreOp::Kind::Delete:
        e.op = Op::Delete;
        e.upTo = item.Created;
        // The bound is the later of the local time and the newest stamp seen for this content.
        // With Created at 10:00 and another device's use seen at 10:05, upTo is 10:05, so a use at
        // 10:07 not seen yet lies beyond it.
        raise(e.upTo, seen.byHash.value(item.Hash));
        break;
      case StoreOp::Kind::Pin:
        e.op = Op::Pin;
        break;
      case StoreOp::Kind::Unpin:
        e.op = Op::Unpin;
        break;
      case StoreOp::Kind::Clear:
        break;
    }
    e.hash = item.Hash;
    // An add was stamped in the switch; taking another stamp here would move it off the copy's own
    // time.
    if (op.kind == StoreOp::Kind::Use)
      e.at = seen.next(item.Created);
    else if (op.kind != StoreOp::Kind::Add)
      e.at = seen.next(clock);
    // Recorded at once, so a delete later in the same batch reaches the add or use made before it.
    seen.see(e);
    out += e;
  }
  return out;
}

QList<SyncEvent> eventsWhileAway(const QList<StoreOp>& ops, const QList<ItemPtr>& items,
                                 const QList<ExcludedApp>& excluded, const Timestamp& clock) {
  // What this device had seen then is its own history: every merge it took is in it.
  Timestamp seen;
  for (const ItemPtr& item : items) raise(seen, item->Created);
  // A deleted item may no longer be in the lists, but its op still holds it.
  for (const StoreOp& op : ops)
    if (op.item) raise(seen, op.item->Created);
  QList<SyncEvent> out;
  for (const StoreOp& op : ops) {
    SyncEvent e;
    // In the order they were made: a pin and its unpin must not tie.
    e.at = seen = nextStamp(clock, seen);
    if (op.kind == StoreOp::Kind::Clear) {
      e.op = Op::Clear;
      // Not raised to anything newer: the folder may hold items this device had not seen when the
      // user cleared.
      e.upTo = op.upTo;
      out += e;
      continue;
    }
    if (op.kind == StoreOp::Kind::Add || op.kind == StoreOp::Kind::Use || !shareable(*op.item, excluded))
      continue;
    e.hash = op.item->Hash;
    switch (op.kind) {
      case StoreOp::Kind::Delete:
        e.op = Op::Delete;
        e.upTo = op.item->Created;
        break;
      case StoreOp::Kind::Pin:
        e.op = Op::Pin;
        break;
      case StoreOp::Kind::Unpin:
        e.op = Op::Unpin;
        break;
      case StoreOp::Kind::Add:
      case StoreOp::Kind::Use:
      case StoreOp::Kind::Clear:
        break;
    }
    out += e;
  }
  return out;
}

QList<SyncEvent> eventsForUnshared(const QList<ItemPtr>& items, const QList<SyncEvent>& known,
                                   const QString& device, const QList<ExcludedApp>& excluded,
                                   const std::function<std::optional<QString>(const Item&)>& image) {
  QSet<QString> carried;
  QHash<QString, Timestamp> newestUse;
  for (const SyncEvent& e : known) {
    if (e.op == Op::Add) carried.insert(e.hash);
    // Deletes and clears are not uses. With an add at 9:00 and a pin at 9:30, an item created at
    // 9:20 gives no event, while one at 9:40 gives a use stamped 9:40.
    if (e.op == Op::Add || e.op == Op::Use || e.op == Op::Pin || e.op == Op::Unpin)
      raise(newestUse[e.hash], e.at);
  }
  QList<SyncEvent> out;
  // Oldest first, as they were made.
  for (auto it = items.crbegin(); it != items.crend(); ++it) {
    const Item& item = **it;
    if (!shareable(item, excluded)) continue;
    if (carried.contains(item.Hash)) {
      // Copied or used again here while away: the others see it as a use.
      if (laterThan(item.Created, newestUse.value(item.Hash))) {
        SyncEvent use;
        use.op = Op::Use;
        use.device = device;
        use.hash = item.Hash;
        use.at = item.Created;
        out += use;
      }
      continue;
    }
    QString blob;
    if (item.Kind == kind::Image) {
      const std::optional<QString> name = image(item);
      if (!name) continue;
      blob = *name;
    }
    out += addEvent(item, device, item.Created, blob);
    // An add event has no pinned state, so a pin follows it with the same stamp.
    if (item.Pinned) {
      SyncEvent pin;
      pin.op = Op::Pin;
      pin.device = device;
      pin.hash = item.Hash;
      pin.at = item.Created;
      out += pin;
    }
  }
  return out;
}

MergePlan planMerge(const QList<ItemPtr>& local, const SyncHistory& merged,
                    const std::function<std::optional<QByteArray>(const QString&)>& blob) {
  MergePlan plan;
  QHash<QString, ItemPtr> byId;
  for (const ItemPtr& item : local) byId.insert(item->ID, item);
  QSet<QString> kept;
  QList<QString> localPinned;
  for (const ItemPtr& item : local)
    if (item->Pinned) localPinned += item->ID;

  // Plans what one merged item needs and returns its local ID, new or existing. The ID is empty
  // when an image's bytes cannot be had, which keeps it out of the pinned order.
  const auto take = [&](const SyncItem& s) -> QString {
    if (const ItemPtr item = byId.value(s.localId)) {
      kept.insert(item->ID);
      if (s.pinned != item->Pinned) (s.pinned ? plan.pin : plan.unpin) += item->ID;
      // Times only move forward; an older merged use leaves the local time alone.
      if (laterThan(s.lastUse, item->Created)) plan.changes.times.append({item->ID, s.lastUse});
      return item->ID;
    }
    Item item;
    item.ID = newID();
    item.Kind = s.kind;
    item.Text = s.text;
    item.HTML = s.html;
    item.Files = s.files;
    item.Width = s.width;
    item.Height = s.height;
    item.Hash = s.hash;
    item.Source = s.source;
    item.Created = s.lastUse;
    item.Pinned = s.pinned;
    QByteArray bytes;
    if (item.Kind == kind::Image) {
      const std::optional<QByteArray> got = s.blob.isEmpty() ? std::nullopt : blob(s.blob);
      if (!got) {
        plan.missingBlob = true;
        return {};
      }
      bytes = *got;
    }
    // Copied before the item is moved into the plan.
    const QString id = item.ID;
    plan.changes.add.append({std::move(item), std::move(bytes)});
    return id;
  };
  for (const SyncItem& s : merged.pinned)
    if (const QString id = take(s); !id.isEmpty()) plan.changes.pinnedOrder += id;
  for (const SyncItem& s : merged.items) take(s);
  // Must follow both loops above: a local item neither of them matched is no longer in the merged
  // history.
  for (const ItemPtr& item : local)
    if (!kept.contains(item->ID)) plan.changes.remove += item->ID;

  // Pins that stay pinned, in the merged order, against their order here.
  QList<QString> stay;
  for (const QString& id : plan.changes.pinnedOrder)
    if (byId.contains(id) && byId[id]->Pinned) stay += id;
  QList<QString> here;
  for (const QString& id : localPinned)
    if (stay.contains(id)) here += id;
  // With A, B, C pinned here and C, A, D merged, D being new, stay is C, A and here is A, C, so
  // the order differs. An item to be pinned always counts, since it needs its place among the
  // others.
  plan.reorders = stay != here || !plan.pin.isEmpty();
  return plan;
}
