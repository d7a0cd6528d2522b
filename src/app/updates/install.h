#pragma once
// Replacing the program's executable with a verified release, and putting the previous one
// back. Beside the program ("vellumbox"): "vellumbox.new" while a release is being put in
// place, "vellumbox.previous" for the version it replaced. Whenever the sequence stops (a
// power cut, a logout, a kill), an executable answers to the program's name: the previous
// version is kept under its own name before the release takes the program's name, and
// that happens in one step (programfiles.h).

#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace updates {

QString stagedPath(const QString& program);
QString previousPath(const QString& program);

// Whether this user may replace the program: tries to create a file beside it, since
// permission bits alone miss read-only mounts, access lists and immutable folders.
bool folderWritable(const QString& program);

// The points between the steps of an install. A hook called at each that answers false
// stops the install there, leaving every file as it is, as a kill would.
enum class InstallStep { Staged, Verified, PreviousKept };
using InstallHook = std::function<bool(InstallStep)>;

// Copies the verified download beside the program with the program's permissions, reads
// the copy back and checks its SHA-256, keeps the program as its previous version (a
// second name for the same file where there can be one, else a copy), then renames the
// copy over the program, only when the name still holds the file that was checked. On any
// error the program is as it was.
Error installUpdate(const QString& download, const QString& program, const QByteArray& sha256,
                    const InstallHook& hook = {});

// The previous program back in place of the one that failed.
Error putBack(const QString& program);

}  // namespace updates
