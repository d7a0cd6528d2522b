#pragma once
// Flushing an open file's data to the disk, so that a rename that follows never leaves a
// name pointing at bytes a power cut lost (filesync_unix.cpp, filesync_windows.cpp).

#include "core/error.h"

#include <QFile>

namespace updates {

Error flushToDisk(QFile& file);

}  // namespace updates
