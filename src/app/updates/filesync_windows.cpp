/*
 * Empties Qt's buffer before FlushFileBuffers, which takes the native handle behind the C
 * runtime's descriptor and needs a file open for writing.
 */
#include "app/updates/filesync.h"

#include <io.h>
#include <windows.h>

namespace updates {

Error flushToDisk(QFile& file) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
  if (!file.flush() || handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
    return Error(
        QStringLiteral("%1: cannot flush to disk (error %2)").arg(file.fileName()).arg(GetLastError()));
  return {};
}

}  // namespace updates
