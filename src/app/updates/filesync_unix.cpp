/*
 * Empties Qt's own buffer first, since fsync reaches only what the kernel already holds; the file
 * must be open.
 */
#include "app/updates/filesync.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace updates {

Error flushToDisk(QFile& file) {
  if (!file.flush() || ::fsync(file.handle()) != 0)
    return Error(QStringLiteral("%1: cannot flush to disk: %2")
                     .arg(file.fileName(), QString::fromLocal8Bit(std::strerror(errno))));
  return {};
}

}  // namespace updates
