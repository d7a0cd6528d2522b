/*
 * Folds sync events into one state per content hash, then reads a history or a shorter log out of
 * it. Local items are turned into events first, so one set of rules covers both sources. Each fold
 * step keeps a maximum under a fixed order, which makes arrival order and repeats irrelevant.
 * Removal is judged only once everything is folded in; for a history, sorting, expiry and the
 * limit follow in that sequence.
 */
#include "sync/merge.h"

#include <QHash>
#include <algorithm>
#include <tuple>

namespace {

using Op = SyncEvent::Op;

// Total order of adds: the one whose content wins is the greatest.
bool addBefore(const SyncEvent& a, const SyncEvent& b) {
  if (laterThan(b.at, a.at)) return true;
  if (laterThan(a.at, b.at)) return false;
  // The operands are swapped, so on equal times the smaller tuple is the greater add: between
  // devices "a" and "b", the add from "a" wins.
  return std::tie(b.device, b.source.Name, b.source.ID, b.source.Path, b.kind) <
         std::tie(a.device, a.source.Name, a.source.ID, a.source.Path, a.kind);
}

// Total order of pins and unpins: the latest decides; an unpin wins a tie.
bool pinBefore(const SyncEvent& a, const SyncEvent& b) {
  if (laterThan(b.at, a.at)) return true;
  if (laterThan(a.at, b.at)) return false;
  if (a.op != b.op) return a.op == Op::Pin;
  return a.device < b.device;
}

void raise(Timestamp& t, bool& has, const Timestamp& v) {
  if (!has || laterThan(v, t)) t = v;
  has = true;
}

// The pointers borrow from the event lists passed to take, so those lists must outlive the state
// and must not grow or change meanwhile.
struct State {
  const SyncEvent* add = nullptr;
  const SyncEvent* pin = nullptr;  // latest pin or unpin
  Timestamp newestUse;
  bool used = false;
  Timestamp deleteUpTo;
  bool deleted = false;
  // The own events kept by compaction.
  const SyncEvent* ownDelete = nullptr;
};

struct Merged {
  QHash<QString, State> byHash;
  Timestamp clearUpTo;
  bool cleared = false;

  void take(const SyncEvent& e) {
    if (e.op == Op::Clear) {
      raise(clearUpTo, cleared, e.upTo);
      return;
    }
    // Creates an entry even for a use, pin or delete whose add has not been seen, so readers must
    // test add before treating the content as present.
    State& s = byHash[e.hash];
    switch (e.op) {
      case Op::Add:
        if (!s.add || addBefore(*s.add, e)) s.add = &e;
        raise(s.newestUse, s.used, e.at);
        break;
      case Op::Use:
        raise(s.newestUse, s.used, e.at);
        break;
      case Op::Pin:
      case Op::Unpin:
        if (!s.pin || pinBefore(*s.pin, e)) s.pin = &e;
        raise(s.newestUse, s.used, e.at);
        break;
      case Op::Delete:
        // Leaves newestUse alone: a delete is not a use, and counting it as one could keep alive
        // the content it removes.
        raise(s.deleteUpTo, s.deleted, e.upTo);
        break;
      case Op::Clear:
        break;
    }
  }

  bool pinned(const State& s) const {
    // A delete also cancels pins up to its upTo. With a pin at 5, a delete up to 7 and a use at 9,
    // the content stays but unpinned, so a clear up to 9 removes it.
    return s.pin && s.pin->op == Op::Pin && !(s.deleted && !laterThan(s.pin->at, s.deleteUpTo));
  }
  // Whether the rules remove content that has an add.
  bool removed(const State& s) const {
    if (s.deleted && !laterThan(s.newestUse, s.deleteUpTo)) return true;
    return !pinned(s) && cleared && !laterThan(s.newestUse, clearUpTo);
  }
};

SyncEvent localEvent(const Item& item, const QString& device, Op op) {
  SyncEvent e;
  e.op = op;
  e.device = device;
  e.hash = item.Hash;
  e.at = item.Created;
  if (op == Op::Add) {
    e.kind = item.Kind;
    e.text = item.Text;
    e.html = item.HTML;
    e.files = item.Files;
    e.width = item.Width;
    e.height = item.Height;
    e.source = SourceApp{item.Source.Name, item.Source.ID, item.Source.Path, {}, {}};
  }
  return e;
}

bool placeBefore(const SyncItem& a, const SyncItem& b) {
  if (laterThan(a.lastUse, b.lastUse)) return true;
  if (laterThan(b.lastUse, a.lastUse)) return false;
  return a.hash < b.hash;
}

}  // namespace

SyncHistory mergeHistory(const QList<ItemPtr>& local, const QString& localDevice,
                         const QList<SyncEvent>& events, const MergeLimits& limits) {
  // Filled completely before the first take, because the fold keeps pointers to these elements and
  // a growing list may move them.
  QList<SyncEvent> own;
  QHash<QString, QString> localIds;
  for (const ItemPtr& item : local) {
    own += localEvent(*item, localDevice, Op::Add);
    if (item->Pinned) own += localEvent(*item, localDevice, Op::Pin);
    localIds.insert(item->Hash, item->ID);
  }
  Merged m;
  for (const SyncEvent& e : own) m.take(e);
  for (const SyncEvent& e : events) m.take(e);

  SyncHistory out;
  // Pin times, for the order of the pinned items.
  QHash<QString, Timestamp> pinAt;
  for (auto it = m.byHash.cbegin(); it != m.byHash.cend(); ++it) {
    const State& s = it.value();
    if (!s.add || m.removed(s)) continue;
    const SyncEvent& a = *s.add;
    SyncItem item{a.hash,  a.kind,   a.text,   a.html,      a.files,     a.blob,
                  a.width, a.height, a.source, s.newestUse, m.pinned(s), localIds.value(a.hash)};
    if (item.pinned) {
      pinAt.insert(item.hash, s.pin->at);
      out.pinned += std::move(item);
    } else {
      out.items += std::move(item);
    }
  }
  // Hash iteration has no set order, so the comparison has to end in the hash to give the same
  // list on every device.
  std::sort(out.items.begin(), out.items.end(), placeBefore);
  std::sort(out.pinned.begin(), out.pinned.end(), [&](const SyncItem& a, const SyncItem& b) {
    // Each hash in out.pinned was put in pinAt above, so these lookups do not insert; an insertion
    // could move the value x refers to.
    const Timestamp &x = pinAt[a.hash], &y = pinAt[b.hash];
    if (laterThan(x, y)) return true;
    if (laterThan(y, x)) return false;
    return a.hash < b.hash;
  });

  if (limits.expireDays > 0) {
    // An expireDays of 30 puts the cutoff 2592000 seconds before limits.now, which the caller must
    // set for this to work.
    const Timestamp cutoff = limits.now.plusSeconds(-limits.expireDays * 86400);
    out.items.removeIf([&](const SyncItem& i) { return i.lastUse.before(cutoff); });
  }
  if (limits.limit > 0 && out.items.size() > limits.limit) out.items.resize(limits.limit);
  return out;
}

bool shareable(const Item& item, const QList<ExcludedApp>& excluded) {
  if (!item.Secret.isEmpty()) return false;
  for (const ExcludedApp& app : excluded)
    if (sameApp(item.Source.ID, item.Source.Path, app)) return false;
  return true;
}

QList<SyncEvent> compactEvents(const QList<SyncEvent>& own, const QList<SyncEvent>& all) {
  // Folds in own as well, so that each hash looked up here later exists even if all lacks it; an
  // event in both lists changes nothing.
  Merged known;
  for (const SyncEvent& e : all) known.take(e);
  for (const SyncEvent& e : own) known.take(e);

  struct Kept {
    const SyncEvent* add = nullptr;
    const SyncEvent* use = nullptr;
    const SyncEvent* pin = nullptr;
    const SyncEvent* del = nullptr;
  };
  QHash<QString, Kept> kept;
  const SyncEvent* clear = nullptr;
  QStringList order;  // first appearance, so that the new log reads like the old
  for (const SyncEvent& e : own) {
    if (e.op == Op::Clear) {
      if (!clear || laterThan(e.upTo, clear->upTo)) clear = &e;
      continue;
    }
    if (!kept.contains(e.hash)) order += e.hash;
    Kept& k = kept[e.hash];
    switch (e.op) {
      case Op::Add:
        if (!k.add || addBefore(*k.add, e)) k.add = &e;
        break;
      case Op::Use:
        if (!k.use || laterThan(e.at, k.use->at)) k.use = &e;
        break;
      case Op::Pin:
      case Op::Unpin:
        if (!k.pin || pinBefore(*k.pin, e)) k.pin = &e;
        break;
      case Op::Delete:
        if (!k.del || laterThan(e.upTo, k.del->upTo)) k.del = &e;
        break;
      case Op::Clear:
        break;
    }
  }

  QList<SyncEvent> out;
  if (clear) out += *clear;
  for (const QString& hash : order) {
    const Kept& k = kept[hash];
    const State& s = known.byHash[hash];
    const bool gone = !s.add || known.removed(s);
    if (!gone) {
      if (k.add) out += *k.add;
      // An add counts as a use at its own time, so an earlier use carries nothing more: with an
      // add at 5, a use at 4 is dropped and one at 8 is kept.
      if (k.use && (!k.add || laterThan(k.use->at, k.add->at))) out += *k.use;
    }
    // Kept even for removed content: dropping an unpin could leave another device's older
    // pin the latest, and bring the content back from under a clear.
    if (k.pin) out += *k.pin;
    // Needed even when the add is dropped, because other devices' logs may hold adds that this
    // delete keeps removed.
    if (k.del) out += *k.del;
  }
  return out;
}
