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

void DeletionUndo::push(QList<ItemPtr> items) {
  if (items.isEmpty()) return;
  m_steps.push_back(std::move(items));
  while (m_steps.size() > size_t(kDepth)) {
    m_store->Release(m_steps.front());
    m_steps.pop_front();
  }
}

QList<ItemPtr> DeletionUndo::undo() {
  if (m_steps.empty()) return {};
  const QList<ItemPtr> step = std::move(m_steps.back());
  m_steps.pop_back();
  return m_store->Restore(step);
}

void DeletionUndo::drop() {
  for (const QList<ItemPtr>& step : m_steps) m_store->Release(step);
  m_steps.clear();
}
