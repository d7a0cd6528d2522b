#pragma once
// The application-data folder: the user-data location joined with the application name
// ("~/.local/share/Vellumbox" on Linux, honouring XDG_DATA_HOME; "%APPDATA%\Vellumbox" on
// Windows), created with its parents, owner-only.

#include "core/error.h"

#include <QString>
#include <QStringList>

// Needs the application name to be set first.
Result<QString> dataFolder();

// The history's index in the data folder, without making any folder: for reading it ahead.
QString historyIndexPath();

// Where the single-instance lock and socket may live, best first: the session's runtime
// folder, then a folder of the program's own in the user's cache folder, for when the
// runtime folder is missing or not private to the user.
QStringList instanceFolders();
