#pragma once
// SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C, a closed terminal, a test harness)
// quit the program the same way as any other quit, so a pending save is written. The
// handler only writes a byte to a pipe; the UI thread reads it and runs the callback.

#include <functional>

// Installs the handlers once; onQuit runs on the thread that called this (the UI thread).
// Returns false when the pipe or the handlers cannot be set up.
bool installQuitSignals(std::function<void()> onQuit);
