/*
 * Builds the new executable in full under a side name and touches the program's own name last. The
 * order carries the guarantee: copy and flush, read back and hash, keep the previous version,
 * compare identities, then replace. The FileIdentity taken while hashing ties the checked bytes to
 * the file that takes the program's name. putBack uses the same last step, starting from the
 * previous name.
 */
#include "app/updates/install.h"

#include "app/updates/filesync.h"
#include "app/updates/programfiles.h"
#include "core/files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace updates {

namespace {

constexpr qint64 kCopyChunk = 1 << 20;

// The copy is readable and writable by its owner alone until complete, and gets its real
// permissions last, so a half-written one cannot be run. After an error the caller removes what is
// left under to.
Error copyFile(const QString& from, const QString& to, QFileDevice::Permissions permissions) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly)) return Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
  QFile out(to);
  // An old file goes first: open applies its permissions only to a file it creates, and writing
  // into a leftover hard link would change the file under its other name too.
  QFile::remove(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return Error(QStringLiteral("%1: %2").arg(to, out.errorString()));
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kCopyChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      return Error(QStringLiteral("%1: %2").arg(from, in.errorString()));
    if (out.write(chunk) != chunk.size()) return Error(QStringLiteral("%1: %2").arg(to, out.errorString()));
  }
  // Flushed while the file is still open, and so before any caller renames it.
  if (Error e = flushToDisk(out)) return e;
  out.close();
  if (!QFile::setPermissions(to, permissions))
    return Error(QStringLiteral("%1: cannot set its permissions").arg(to));
  return {};
}

// The SHA-256 of the file under path as read back from the disk, and which file that was:
// the copy is what gets run, and another process may have written under the same name.
Error checkFile(const QString& path, const QByteArray& sha256, FileIdentity* identity) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return Error(QStringLiteral("%1: %2").arg(path, in.errorString()));
  *identity = identityOf(in);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kCopyChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      return Error(QStringLiteral("%1: %2").arg(path, in.errorString()));
    hash.addData(chunk);
  }
  if (hash.result() != sha256)
    return Error(QStringLiteral("%1: the copy does not match the download").arg(path));
  // Looks again through the same open file, to notice a write made during the hashing. Two default
  // identities compare equal, so exists is tested as well.
  if (!identity->exists || identityOf(in) != *identity)
    return Error(QStringLiteral("%1: changed while it was checked").arg(path));
  return {};
}

// The program under its previous name too, before anything takes its own.
Error keepPrevious(const QString& program, const QString& previous) {
  // A hard link cannot be made over an existing name.
  QFile::remove(previous);
  if (hardLink(program, previous)) return {};
  // The copy is made under a temporary name and renamed when whole, so the previous name never
  // stands for a partial file.
  const QString temporary = previous + QStringLiteral(".tmp");
  if (Error e = copyFile(program, temporary, QFile::permissions(program))) {
    QFile::remove(temporary);
    return e;
  }
  if (Error e = files::renameOver(temporary, previous)) {
    QFile::remove(temporary);
    return e;
  }
  return {};
}

}  // namespace

QString stagedPath(const QString& program) {
  return program + QStringLiteral(".new");
}

QString previousPath(const QString& program) {
  return program + QStringLiteral(".previous");
}

// False as well when program is missing or is a folder. The probe removes itself when it goes out
// of scope.
bool folderWritable(const QString& program) {
  const QFileInfo info(program);
  if (!info.isFile()) return false;
  QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.vellumbox-probe-XXXXXX"));
  return probe.open();
}

Error installUpdate(const QString& download, const QString& program, const QByteArray& sha256,
                    const InstallHook& hook) {
  const QString staged = stagedPath(program);
  const QString previous = previousPath(program);
  // Without a hook this is false at each step, so the install runs through.
  const auto stopped = [&hook](InstallStep step) { return hook && !hook(step); };
  // Only errors clean up the staged copy; a stop by the hook returns without it.
  const auto failed = [&staged](Error e) {
    QFile::remove(staged);
    return e;
  };
  if (Error e = copyFile(download, staged, QFile::permissions(program))) return failed(e);
  if (stopped(InstallStep::Staged)) return Error(QStringLiteral("stopped"));
  FileIdentity checked;
  if (Error e = checkFile(staged, sha256, &checked)) return failed(e);
  if (stopped(InstallStep::Verified)) return Error(QStringLiteral("stopped"));
  // Done only after the hash matched, so a bad download does not cost the older previous version.
  if (Error e = keepPrevious(program, previous)) return failed(e);
  if (stopped(InstallStep::PreviousKept)) return Error(QStringLiteral("stopped"));
  // By the same name only while it holds the file that was checked.
  if (identityOf(staged) != checked)
    return failed(Error(QStringLiteral("%1: changed after it was checked").arg(staged)));
  if (Error e = replaceProgram(staged, program)) return failed(e);
  return {};
}

Error putBack(const QString& program) {
  const QString previous = previousPath(program);
  // Tested first for a clear message. A successful put back uses the previous file up, so a second
  // call ends here.
  if (!QFileInfo::exists(previous))
    return Error(QStringLiteral("%1: no previous version to put back").arg(previous));
  return replaceProgram(previous, program);
}

}  // namespace updates
