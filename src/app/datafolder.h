#pragma once
// The application-data folder: the user-data location joined with the application name
// ("~/.local/share/Vellumbox" on Linux, honouring XDG_DATA_HOME; "%APPDATA%\Vellumbox" on
// Windows), created with its parents, owner-only.

#include "core/error.h"

#include <QString>

// Needs the application name to be set first.
Result<QString> dataFolder();

// The folder for the single-instance lock and socket: private to the user.
QString runtimeFolder();
