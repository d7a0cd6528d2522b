#pragma once
// The command that starts this program, as the desktop is told to run it (open at login, a
// key bound in the desktop): installed on Linux, the launcher in the commands' folder, which
// turns into the program (src/launcher); anywhere else the program itself.

#include <QString>

// The command for the program at program: the launcher installed beside it when there is
// one and it starts exactly this program; else program.
QString commandFor(const QString& program);

// commandFor the running program.
QString programCommand();
