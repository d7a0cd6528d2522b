#pragma once
// The platform's part of replacing the program (programfiles_unix.cpp,
// programfiles_windows.cpp): which file a name or an open file is, and the steps that
// keep an executable under the program's name at every instant.

#include "core/error.h"

#include <QFile>
#include <QString>

namespace updates {

// What tells one file from another: a file written or renamed over the name changes it.
struct FileIdentity {
  quint64 device = 0, node = 0;
  qint64 size = 0, modified = 0;
  bool exists = false;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identityOf(const QString& path);
FileIdentity identityOf(QFile& open);

// A second name for an existing file, in the same folder. False where the platform or the
// file system has none; the caller copies instead.
bool hardLink(const QString& existing, const QString& link);

// Whether the process pid runs the file that is now under program's name (not an earlier
// file of that name that was replaced).
bool runsFrom(qint64 pid, const QString& program);

// Puts from in the place of program (from is gone after). On POSIX one rename replaces it
// in one step; Windows refuses to replace a running executable, so there it goes aside
// first ("vellumbox.old", removed once nothing runs from it) and from follows at once.
Error replaceProgram(const QString& from, const QString& program);

}  // namespace updates
