/*
 * Keeps one hash under a lock: a second set replaces an untaken one, and take hands it out once.
 */
#include "core/ownwrite.h"

void OwnWriteHash::set(const QString& hash) {
  std::lock_guard lock(m_mu);
  m_hash = hash;
}

QString OwnWriteHash::take() {
  std::lock_guard lock(m_mu);
  QString hash;
  hash.swap(m_hash);
  return hash;
}

OwnWriteHash& ownWriteHash() {
  static OwnWriteHash holder;
  return holder;
}
