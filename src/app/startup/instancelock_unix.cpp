#include "app/startup/instancelock.h"

#include "app/startup/privatepath.h"

#include <QDir>

InstanceLock::InstanceLock(const QString& folder) : m_folder(folder) {}

InstanceLock::State InstanceLock::take() {
  m_file = std::make_unique<QLockFile>(QDir(m_folder).filePath(fileName()));
  // A live holder is never stale however long it runs; a dead one is detected by its PID.
  m_file->setStaleLockTime(0);
  bool locked = false;
  withOwnerOnlyFiles([&] { locked = m_file->tryLock(0); });
  if (locked) return State::Taken;
  if (m_file->error() == QLockFile::LockFailedError) return State::Held;
  m_error = QStringLiteral("single instance: cannot create the lock file in %1").arg(QDir::toNativeSeparators(m_folder));
  return State::Failed;
}

InstanceLock::State InstanceLock::takeStale() {
  if (m_file) m_file->removeStaleLockFile();
  return take();
}

void InstanceLock::allowForeground(const QLocalSocket&) {}
