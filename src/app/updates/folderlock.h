#pragma once
// One install at a time per installation folder: a lock on a file beside the program
// ("vellumbox.update-lock"), held from the download to the end of the new version's first
// start. The system lets it go when the holder ends, however it ends, so a killed
// installer never blocks the next one (folderlock_unix.cpp, folderlock_windows.cpp).

#include "core/error.h"

#include <QString>
#include <memory>

namespace updates {

class FolderLock {
public:
  // Takes the lock of program's folder without waiting; the error says who holds it or
  // why it could not be taken.
  static Result<std::shared_ptr<FolderLock>> take(const QString& program);
  // Whether another holder has it now (an install or a first start under way).
  static bool held(const QString& program);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

private:
  FolderLock(QString path, qintptr handle) : m_path(std::move(path)), m_handle(handle) {}
  QString m_path;
  qintptr m_handle;
};

QString folderLockPath(const QString& program);

}  // namespace updates
