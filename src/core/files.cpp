#include "core/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

Error opError(const char* op, const QString& path, const QString& why) {
  return Error(QStringLiteral("%1 %2: %3").arg(QLatin1String(op), path, why));
}

#ifndef _WIN32
// POSIX writes keep the exact mode and can be flushed with fsync.
Error writeFd(const QString& path, const QByteArray& data, bool sync) {
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return opError("open", path, systemError());
  const char* p = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0) {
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
  if (::close(fd) != 0) return opError("close", path, systemError());
  return {};
}
#endif

}  // namespace

Error makeDir(const QString& path) {
  QDir dir(path);
  if (dir.exists()) return {};
  if (!QDir().mkpath(path)) return opError("mkdir", path, QStringLiteral("cannot create folder"));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return {};
}

Error writeFile(const QString& path, const QByteArray& data) {
#ifdef _WIN32
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return opError("open", path, f.errorString());
  if (f.write(data) != data.size()) return opError("write", path, f.errorString());
  return {};
#else
  return writeFd(path, data, false);
#endif
}

Error writeFileSynced(const QString& path, const QByteArray& data) {
#ifdef _WIN32
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return opError("open", path, f.errorString());
  if (f.write(data) != data.size() || !f.flush()) return opError("write", path, f.errorString());
  if (_commit(f.handle()) != 0) return opError("sync", path, systemError());
  return {};
#else
  return writeFd(path, data, true);
#endif
}

Error renameOver(const QString& from, const QString& to) {
#ifdef _WIN32
  if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                   reinterpret_cast<const wchar_t*>(to.utf16()),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return opError("rename", from, QStringLiteral("cannot replace %1").arg(to));
  return {};
#else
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
#endif
}

Error replaceFile(const QString& path, const QString& tempPath, const QByteArray& data) {
  if (Error e = writeFileSynced(tempPath, data)) return e;
  return renameOver(tempPath, path);
}

Result<QByteArray> readFile(const QString& path, bool* notFound, qsizetype spare) {
  if (notFound) *notFound = false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (!QFileInfo::exists(path)) {
      if (notFound) *notFound = true;
      return Error(opError("open", path, QStringLiteral("no such file")));
    }
    return Error(opError("open", path, f.errorString()));
  }
  const qint64 size = f.size();
  if (spare <= 0 || size <= 0) return f.readAll();
  QByteArray data;
  data.reserve(size + spare);
  data.resize(size);
  const qint64 got = f.read(data.data(), size);
  if (got < 0) return Error(opError("read", path, f.errorString()));
  data.resize(got);
  if (!f.atEnd()) data += f.readAll();  // it grew while being read
  return data;
}

}  // namespace files
