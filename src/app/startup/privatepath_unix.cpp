/*
 * Judges a path from one lstat of the entry itself, and creates files under a temporarily narrowed
 * umask.
 */
#include "app/startup/privatepath.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

QString privatePathProblem(const QString& path, PathKind kind) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
    // Only a missing Entry passes; a lookup that fails otherwise, as in a folder that may not be
    // searched, counts as a problem.
    if (errno == ENOENT && kind == PathKind::Entry) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return QStringLiteral("it is a symbolic link");
  if (kind == PathKind::Folder && !S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
  if (st.st_uid != ::geteuid()) return QStringLiteral("it belongs to user %1").arg(st.st_uid);
  // One group or other bit is enough: 0700 & 077 is 0, but 0750 & 077 is 050, reported as mode
  // 0750.
  if ((st.st_mode & 077) != 0)
    return QStringLiteral("it is open to other users (mode %1)").arg(st.st_mode & 07777, 4, 8, QChar(u'0'));
  return {};
}

void withOwnerOnlyFiles(const std::function<void()>& create) {
  // The mode mask is the process's: other threads creating files meanwhile only get
  // narrower modes, never wider ones.
  const mode_t saved = ::umask(077);
  create();
  ::umask(saved);
}
