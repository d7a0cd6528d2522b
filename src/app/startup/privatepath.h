#pragma once
// Whether a path is this user's alone, checked without following a link: the single-
// instance lock and socket must not live where another local user could have put them.

#include <QString>
#include <functional>

enum class PathKind { Folder, Entry };

// Empty when the path is private: not a symbolic link, owned by this user, closed to
// everyone else, and a folder when a folder is asked for. Otherwise why not, as in "it is
// open to other users (mode 1777)". An Entry that does not exist is private; a Folder
// must exist. Windows keeps these files in the user's own profile and names its pipes
// with the user's rights, so there everything is private.
QString privatePathProblem(const QString& path, PathKind kind);

// Runs create with new files made owner-only (the lock file library makes its file with
// the process's default mode).
void withOwnerOnlyFiles(const std::function<void()>& create);
