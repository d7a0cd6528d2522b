#include "core/files.h"
#include "core/files_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace files {

Error makeDir(const QString& path) {
  // Each missing folder is made and narrowed in turn, so the parents made on the way are
  // owner-only too; folders that are already there keep their mode.
  QStringList missing;
  for (QString at = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo(at).isDir();) {
    missing.prepend(at);
    const QString parent = QFileInfo(at).path();
    if (parent == at) break;
    at = parent;
  }
  for (const QString& dir : missing) {
    // Another process may make the same folder meanwhile; then it is theirs, as it is.
    if (!QDir().mkdir(dir)) {
      if (QFileInfo(dir).isDir()) continue;
      return opError("mkdir", path, QStringLiteral("cannot create folder"));
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return {};
}

Error writeFile(const QString& path, const QByteArray& data) {
  return writeData(path, data, false);
}

Error writeFileSynced(const QString& path, const QByteArray& data) {
  return writeData(path, data, true);
}

Error replaceFile(const QString& path, const QString& tempPath, const QByteArray& data) {
  Error e = writeFileSynced(tempPath, data);
  if (!e) e = renameOver(tempPath, path);
  if (e) QFile::remove(tempPath);  // nothing cut short is left behind
  return e;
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
