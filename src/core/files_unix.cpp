/*
 * Does the file work through POSIX calls: writing with an optional flush, renaming over a target,
 * stamping a version, and reading a file under a size limit. Failures come back as an Error with a
 * message, and descriptors are closed before each function returns. Content must be flushed by
 * writeData before renameOver publishes it, the order replaceFile follows.
 */
#include "core/files.h"
#include "core/files_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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
      // A signal came before any byte was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      Error e = opError("write", path, systemError());
      ::close(fd);
      return e;
    }
    p += n;
    left -= n;
  }
  if (sync && ::fsync(fd) != 0) {
    Error e = opError("sync", path, systemError());
    ::close(fd);
    return e;
  }
  // close can still report a write that failed late, so success is returned only after it.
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
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  // Seconds and nanoseconds become one number, so two times within one second can differ: 2 s and
  // 5 ns give 2000000005.
  auto nanos = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          nanos(st.st_mtim),  nanos(st.st_ctim),  true};
}

Result<QByteArray> readSmallFile(const QString& path, bool* notFound, qint64 maxSize) {
  if (notFound) *notFound = false;
  // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as not found; a file that may not be opened gives an error with notFound
    // left false.
    if (errno == ENOENT && notFound) *notFound = true;
    return opError("open", path, systemError());
  }
  // Closes the descriptor on every return below, after the returned message has read errno.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return opError("stat", path, systemError());
  if (!S_ISREG(st.st_mode)) return opError("open", path, QStringLiteral("not a regular file"));
  const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxSize);
  if (st.st_size > maxSize) return opError("read", path, tooLarge);

  // One byte more than allowed tells a file that grew past the limit meanwhile.
  QByteArray data(qsizetype(std::min<qint64>(st.st_size, maxSize) + 1), Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    // With maxSize 100 and a reported size of 10, the buffer starts at 11 bytes. If the file grew
    // and fills it, it becomes min(101, 11 * 2 + 4096) = 101; filling that too means more than 100
    // bytes, so the file is refused.
    if (got == data.size()) {
      if (got > maxSize) return opError("read", path, tooLarge);
      data.resize(qsizetype(std::min<qint64>(maxSize + 1, qint64(got) * 2 + 4096)));
    }
    const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return opError("read", path, systemError());
    }
    // There is always room for at least one byte here, so zero means the end of the file and not a
    // full buffer.
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

}  // namespace files
