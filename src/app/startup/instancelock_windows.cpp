#include "app/startup/instancelock.h"

#include "system/system.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

InstanceLock::InstanceLock(const QString& folder) : m_folder(folder) {}

InstanceLock::State InstanceLock::take() {
  // One instance per folder (so per user), however the path is spelt.
  const QByteArray folder = QDir::toNativeSeparators(QDir::cleanPath(m_folder)).toLower().toUtf8();
  const std::string name =
      "Vellumbox-" + QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(32).toStdString();
  std::string error;
  switch (sys::takeSessionMutex(name, &error)) {
    case sys::MutexState::Taken:
      // Holding the mutex, any file here is one a process that is gone left.
      m_file = std::make_unique<QLockFile>(QDir(m_folder).filePath(fileName()));
      m_file->setStaleLockTime(0);
      if (!m_file->tryLock(0) && m_file->removeStaleLockFile()) m_file->tryLock(0);
      return State::Taken;
    case sys::MutexState::Held:
      return State::Held;
    case sys::MutexState::Failed:
      break;
  }
  m_error = QStringLiteral("single instance: %1").arg(QString::fromStdString(error));
  return State::Failed;
}

InstanceLock::State InstanceLock::takeStale() {
  // The kernel releases the mutex with its holder: held means a live instance that does not
  // answer, and a second one beside it would write the same history.
  return take();
}

void InstanceLock::allowForeground(const QLocalSocket& connection) {
  if (const sys::ProcessId server = sys::pipeServerProcess(std::intptr_t(connection.socketDescriptor())))
    sys::allowForeground(server);
}
