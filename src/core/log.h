#pragma once
// The program's log: one line per event on standard error, each prefixed with the local
// date and time ("2026/03/04 09:15:02 vellumbox: save: ...").

#include <QString>

namespace vlog {

// Writes one line. Safe from any thread; lines never interleave.
void line(const QString& text);

// Routes Qt's own warnings and messages through line().
void installQtHandler();

}  // namespace vlog
