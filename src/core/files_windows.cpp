#include "core/files.h"
#include "core/files_p.h"

#include <io.h>
#include <windows.h>
#include <QDir>
#include <QFile>
#include <algorithm>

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

Result<QByteArray> readSmallFile(const QString& path, bool* notFound, qint64 maxSize) {
  if (notFound) *notFound = false;
  // A folder fails to open here (that needs FILE_FLAG_BACKUP_SEMANTICS); a pipe or a
  // device opens without waiting and is told apart by its type below.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && notFound) *notFound = true;
    return opError("open", path, qt_error_string(int(error)));
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  if (GetFileType(h) != FILE_TYPE_DISK) return opError("open", path, QStringLiteral("not a regular file"));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) return opError("stat", path, qt_error_string(int(GetLastError())));
  const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(maxSize);
  if (size.QuadPart > maxSize) return opError("read", path, tooLarge);

  // One byte more than allowed tells a file that grew past the limit meanwhile.
  QByteArray data(qsizetype(std::min<qint64>(size.QuadPart, maxSize) + 1), Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    if (got == data.size()) {
      if (got > maxSize) return opError("read", path, tooLarge);
      data.resize(qsizetype(std::min<qint64>(maxSize + 1, qint64(got) * 2 + 4096)));
    }
    DWORD n = 0;
    const DWORD want = DWORD(std::min<qint64>(data.size() - got, 1 << 30));
    if (!ReadFile(h, data.data() + got, want, &n, nullptr))
      return opError("read", path, qt_error_string(int(GetLastError())));
    if (n == 0) break;
    got += qsizetype(n);
  }
  data.resize(got);
  return data;
}

}  // namespace files
