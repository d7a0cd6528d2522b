#include "app/updates/programfiles.h"

#include "core/files.h"
#include "system/system.h"

#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace updates {

namespace {

const wchar_t* wide(const QString& s) {
  return reinterpret_cast<const wchar_t*>(s.utf16());
}

FileIdentity fromHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return {};
  return {quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
          qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime),
          true};
}

}  // namespace

FileIdentity identityOf(const QString& path) {
  HANDLE h = CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const FileIdentity identity = fromHandle(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return identity;
}

FileIdentity identityOf(QFile& open) {
  if (open.handle() < 0) return {};
  return fromHandle(reinterpret_cast<HANDLE>(_get_osfhandle(open.handle())));
}

bool runsFrom(qint64 pid, const QString& program) {
  if (pid <= 0) return false;
  // A running executable cannot be replaced here, only renamed: the path it runs from is
  // the file it runs.
  const std::string path = sys::processPath(sys::ProcessId(pid));
  return !path.empty() && QFileInfo(QString::fromStdString(path))
                                  .canonicalFilePath()
                                  .compare(QFileInfo(program).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

bool hardLink(const QString&, const QString&) {
  // A second name for a running executable could not be replaced either: the previous
  // version is a copy here.
  return false;
}

Error replaceProgram(const QString& from, const QString& program) {
  // MoveFileEx cannot replace a running executable, but it can rename one. Between the
  // two renames below no file has the program's name; nothing else runs in between.
  const QString aside = program + QStringLiteral(".old");
  DeleteFileW(wide(aside));  // the one an earlier update left, once nothing runs from it
  if (Error e = files::renameOver(program, aside)) return e;
  if (Error e = files::renameOver(from, program)) {
    files::renameOver(aside, program);
    return e;
  }
  DeleteFileW(wide(aside));  // fails while it runs; the next update removes it
  return {};
}

}  // namespace updates
