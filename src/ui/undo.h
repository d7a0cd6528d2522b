#pragma once
// The panel's way back from deletions: a short stack of steps, each the items one deletion
// took out of the history. The store keeps a step's items restorable, files included,
// until the step is given up: pushed off the stack by newer ones, or dropped with the
// stack when the panel hides. Undo puts the newest step back. A step may also name items
// it added in place of those it took (an edit): undoing it deletes them first.

#include "core/item.h"
#include "core/store.h"

#include <QList>
#include <deque>

class DeletionUndo {
public:
  // Steps kept; an older one is given up.
  static constexpr int kDepth = 20;

  explicit DeletionUndo(StorePtr store);
  ~DeletionUndo();
  DeletionUndo(const DeletionUndo&) = delete;
  DeletionUndo& operator=(const DeletionUndo&) = delete;

  // Takes the item out of the history as one step; false when it was not there.
  bool remove(const QString& id);
  // Records items already taken from the store (Store::Take) as one step, with the IDs of
  // the items added in their place.
  void push(QList<ItemPtr> items, QStringList added = {});
  // Puts the newest step back; the items that came back (none when the store gave them
  // up meanwhile: cleared, or copied again).
  QList<ItemPtr> undo();
  // Gives up every step.
  void drop();
  qsizetype size() const { return qsizetype(m_steps.size()); }

private:
  StorePtr m_store;
  struct Step {
    QList<ItemPtr> taken;
    QStringList added;
  };
  std::deque<Step> m_steps;  // oldest first
};
