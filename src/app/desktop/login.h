#pragma once
// Open at login, through the seam: the entry is named by the application's identifier and
// runs the command that starts the running executable (startup/command.h).

#include "core/error.h"

// Whether the system starts the program at login, as it reports it now; UI thread.
bool opensAtLogin();
// Asks the system to start the program at login, or no longer to.
Error setOpenAtLogin(bool on);
