#include "core/files.h"
#include "core/files_p.h"

#include <io.h>
#include <windows.h>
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
    return opError("rename", from, QStringLiteral("cannot replace %1").arg(to));
  return {};
}

}  // namespace files
