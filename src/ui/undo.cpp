#include "ui/undo.h"

DeletionUndo::DeletionUndo(StorePtr store) : m_store(std::move(store)) {}

DeletionUndo::~DeletionUndo() {
  drop();
}

bool DeletionUndo::remove(const QString& id) {
  ItemPtr item = m_store->Take(id);
  if (!item) return false;
  push({std::move(item)});
  return true;
}

void DeletionUndo::push(QList<ItemPtr> items, QStringList added) {
  if (items.isEmpty()) return;
  m_steps.push_back({std::move(items), std::move(added)});
  while (m_steps.size() > size_t(kDepth)) {
    m_store->Release(m_steps.front().taken);
    m_steps.pop_front();
  }
}

QList<ItemPtr> DeletionUndo::undo() {
  if (m_steps.empty()) return {};
  const Step step = std::move(m_steps.back());
  m_steps.pop_back();
  // The edited text goes first, so that the original, should they be the same content by
  // now, is not refused as copied again.
  for (const QString& id : step.added) m_store->Delete(id);
  return m_store->Restore(step.taken);
}

void DeletionUndo::drop() {
  for (const Step& step : m_steps) m_store->Release(step.taken);
  m_steps.clear();
}
