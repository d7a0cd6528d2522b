/*
 * Writes, renames and stamps files through POSIX calls, reporting failures as an Error with the
 * errno text. replaceFile relies on the pair here: writeData with sync set puts the content on
 * disk before renameOver makes the name point at it. No state is kept between calls.
 */
#include "core/files.h"
#include "core/files_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>

namespace files {

// POSIX writes keep the exact mode and can be flushed with fsync.
Error writeData(const QString& path, const QByteArray& data, bool sync) {
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return opError("open", path, systemError());
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      // The message is built before close, which may overwrite errno.
      Error e = opError("write", path, systemError());
      ::close(fd);
      return e;
    }
    // write may take fewer bytes than asked: with 10 left and n at 4, the next round sends the
    // last 6.
    p += n;
    left -= n;
  }
  if (sync && ::fsync(fd) != 0) {
    Error e = opError("sync", path, systemError());
    ::close(fd);
    return e;
  }
  if (::close(fd) != 0) return opError("close", path, systemError());
  return {};
}

Error renameOver(const QString& from, const QString& to) {
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    return opError("rename", from, systemError());
  // Make the rename itself durable.
  const QByteArray parent = QFile::encodeName(QFileInfo(to).absolutePath());
  int dfd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

Stamp stampOf(const QString& path) {
  struct stat st;
  // Links are followed, so the target is stamped; a stat failure of whatever kind gives the
  // all-zero stamp.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  auto nanos = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          nanos(st.st_mtim),  nanos(st.st_ctim),  true};
}

}  // namespace files
