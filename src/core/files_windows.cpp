#include "core/files.h"
#include "core/files_p.h"

#include <io.h>
#include <windows.h>
#include <QDir>
#include <QFile>

namespace files {

// New files inherit the owner-only ACL of the user's application-data folder.
Error writeData(const QString& path, const QByteArray& data, bool sync) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return opError("open", path, f.errorString());
  if (f.write(data) != data.size() || !f.flush()) return opError("write", path, f.errorString());
  if (sync && _commit(f.handle()) != 0) return opError("sync", path, systemError());
  return {};
}

Error renameOver(const QString& from, const QString& to) {
  if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                   reinterpret_cast<const wchar_t*>(to.utf16()),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return opError("rename", from, QStringLiteral("cannot replace %1").arg(QDir::toNativeSeparators(to)));
  return {};
}

Stamp stampOf(const QString& path) {
  // A file renamed over another brings its own creation and last-write times.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path.utf16()), GetFileExInfoStandard, &data))
    return {};
  auto ticks = [](const FILETIME& t) { return qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime); };
  return {0,
          0,
          qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
          ticks(data.ftLastWriteTime),
          ticks(data.ftCreationTime),
          true};
}

}  // namespace files
