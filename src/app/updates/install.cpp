#include "app/updates/install.h"

#include "app/updates/filesync.h"
#include "core/files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace updates {

namespace {

constexpr qint64 kCopyChunk = 1 << 20;

Error copyChecked(const QString& from, const QString& to, QFileDevice::Permissions permissions,
                  const QByteArray& sha256) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
  QFile out(to);
  QFile::remove(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return Error(QStringLiteral("%1: %2").arg(to, out.errorString()));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kCopyChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      return Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
    if (out.write(chunk) != chunk.size()) return Error(QStringLiteral("%1: %2").arg(to, out.errorString()));
    hash.addData(chunk);
  }
  // The copy is what gets run: check it, not only the download it came from.
  if (hash.result() != sha256)
    return Error(QStringLiteral("%1: the copy does not match the download").arg(to));
  if (Error e = flushToDisk(out)) return e;
  out.close();
  if (!QFile::setPermissions(to, permissions))
    return Error(QStringLiteral("%1: cannot set its permissions").arg(to));
  return {};
}

}  // namespace

QString stagedPath(const QString& program) {
  return program + QStringLiteral(".new");
}

QString previousPath(const QString& program) {
  return program + QStringLiteral(".previous");
}

bool folderWritable(const QString& program) {
  const QFileInfo info(program);
  if (!info.isFile()) return false;
  QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.vellumbox-probe-XXXXXX"));
  return probe.open();
}

Error installUpdate(const QString& download, const QString& program, const QByteArray& sha256) {
  const QString staged = stagedPath(program);
  const QString previous = previousPath(program);
  if (Error e = copyChecked(download, staged, QFile::permissions(program), sha256)) {
    QFile::remove(staged);
    return e;
  }
  if (Error e = files::renameOver(program, previous)) {
    QFile::remove(staged);
    return e;
  }
  if (Error e = files::renameOver(staged, program)) {
    // Back as it was: the program under its own name.
    files::renameOver(previous, program);
    QFile::remove(staged);
    return e;
  }
  return {};
}

Error putBack(const QString& program) {
  const QString previous = previousPath(program);
  if (!QFileInfo::exists(previous))
    return Error(QStringLiteral("%1: no previous version to put back").arg(previous));
  // The failed version goes aside first so that the rename back never meets a running file
  // to replace (which Windows refuses).
  const QString failed = program + QStringLiteral(".failed");
  QFile::remove(failed);
  if (Error e = files::renameOver(program, failed)) return e;
  if (Error e = files::renameOver(previous, program)) {
    files::renameOver(failed, program);
    return e;
  }
  QFile::remove(failed);
  return {};
}

}  // namespace updates
