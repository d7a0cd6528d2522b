#include "app/updates/folderlock.h"

#include <QThread>

#include <windows.h>

namespace updates {

namespace {

// A probe (held) opens the file for a moment: a take that meets one tries again.
constexpr int kAttempts = 10;
constexpr int kRetryMs = 20;

const wchar_t* wide(const QString& s) {
  return reinterpret_cast<const wchar_t*>(s.utf16());
}

}  // namespace

QString folderLockPath(const QString& program) {
  return program + QStringLiteral(".update-lock");
}

Result<std::shared_ptr<FolderLock>> FolderLock::take(const QString& program) {
  const QString path = folderLockPath(program);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Shared with nobody, not inherited by the programs this process starts, and gone
    // when the last handle closes, the holder's end included.
    HANDLE h = CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return std::shared_ptr<FolderLock>(new FolderLock(path, qintptr(h)));
    const DWORD why = GetLastError();
    if (why != ERROR_SHARING_VIOLATION && why != ERROR_ACCESS_DENIED)
      return Error(QStringLiteral("%1: cannot be opened (error %2)").arg(path).arg(why));
    QThread::msleep(kRetryMs);
  }
  return Error(QStringLiteral("another copy of Vellumbox is updating %1").arg(program));
}

bool FolderLock::held(const QString& program) {
  HANDLE h = CreateFileW(wide(folderLockPath(program)), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

FolderLock::~FolderLock() {
  CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

}  // namespace updates
