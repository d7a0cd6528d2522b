#include "app/updates/folderlock.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace updates {

namespace {

// A probe (held) takes the lock for a moment: a take that meets one tries again.
constexpr int kAttempts = 10;
constexpr int kRetryMs = 20;

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Readable by all and holding nothing, so that another user of a shared installation can
// lock it too (a read-only descriptor is enough for flock).
int openLockFile(const QByteArray& path, bool create) {
  int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

}  // namespace

QString folderLockPath(const QString& program) {
  return program + QStringLiteral(".update-lock");
}

Result<std::shared_ptr<FolderLock>> FolderLock::take(const QString& program) {
  const QString path = folderLockPath(program);
  const QByteArray native = QFile::encodeName(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = openLockFile(native, true);
    if (fd < 0) return Error(QStringLiteral("%1: %2").arg(path, systemError()));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      ::close(fd);
      if (why != EWOULDBLOCK) {
        errno = why;
        return Error(QStringLiteral("%1: %2").arg(path, systemError()));
      }
      QThread::msleep(kRetryMs);
      continue;
    }
    // The holder before removed the file as it let go: this lock is on a file nobody else
    // opens any more; take the one under the name.
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::stat(native.constData(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    return std::shared_ptr<FolderLock>(new FolderLock(path, fd));
  }
  return Error(QStringLiteral("another copy of Vellumbox is updating %1").arg(program));
}

bool FolderLock::held(const QString& program) {
  const int fd = openLockFile(QFile::encodeName(folderLockPath(program)), false);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return !free;
}

FolderLock::~FolderLock() {
  // Removed while still held, so that a waiting taker finds it gone and makes a new one.
  ::unlink(QFile::encodeName(m_path).constData());
  ::close(int(m_handle));
}

}  // namespace updates
