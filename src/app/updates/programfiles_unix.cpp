#include "app/updates/programfiles.h"

#include "core/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace updates {

namespace {

FileIdentity fromStat(const struct stat& st) {
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, true};
}

}  // namespace

FileIdentity identityOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return fromStat(st);
}

FileIdentity identityOf(QFile& open) {
  struct stat st;
  if (open.handle() < 0 || ::fstat(open.handle(), &st) != 0) return {};
  return fromStat(st);
}

bool runsFrom(qint64 pid, const QString& program) {
  if (pid <= 0) return false;
  // The link to the executable leads to the file it runs, even one replaced since.
  const FileIdentity running = identityOf(QStringLiteral("/proc/%1/exe").arg(pid));
  const FileIdentity file = identityOf(program);
  return running.exists && running.device == file.device && running.node == file.node;
}

bool hardLink(const QString& existing, const QString& link) {
  return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}

Error replaceProgram(const QString& from, const QString& program) {
  // A running executable may be replaced: it keeps its own file until it ends.
  return files::renameOver(from, program);
}

}  // namespace updates
