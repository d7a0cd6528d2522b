#pragma once
// Replacing the program's executable with a verified release, and putting the previous one
// back. Beside the program ("vellumbox"): "vellumbox.new" while a release is being put in
// place, "vellumbox.previous" for the version it replaced. Renames, not overwrites: a
// running executable can be renamed on every platform, but not overwritten on Windows.

#include "core/error.h"

#include <QByteArray>
#include <QString>

namespace updates {

QString stagedPath(const QString& program);
QString previousPath(const QString& program);

// Whether this user may replace the program: tries to create a file beside it, since
// permission bits alone miss read-only mounts, access lists and immutable folders.
bool folderWritable(const QString& program);

// Copies the verified download beside the program with the program's permissions, checks
// the copy's SHA-256 once more, then moves the program to its previous name and the copy
// to the program's name. On any error the program is as it was.
Error installUpdate(const QString& download, const QString& program, const QByteArray& sha256);

// The previous program back in place of the one that failed; the failed one is removed.
Error putBack(const QString& program);

}  // namespace updates
