#pragma once
// The icon of an application as the toolkit draws it, as PNG bytes.

#include <QByteArray>
#include <QString>

// The icon of the executable at size x size pixels, as PNG; empty when none is found.
// Windows: the shell's. Linux: the desktop entry's icon from the icon theme (or its file),
// else the icon a running window of the program carries. Runs on the UI thread: from any
// other thread it is queued there and the caller waits, so the UI thread must keep
// processing events while a capture task may be calling it.
QByteArray shellIconPng(const QString& exePath, int size);
