#pragma once
// What the program asks of the operating system beyond the toolkit, in plain C++ types
// (UTF-8 std::string, byte vectors, opaque handles), so each implementation compiles
// without Qt: system_windows.cpp (Win32) and the *_x11.cpp files (X11 / freedesktop).
// The app layer adapts this to Qt; callbacks may arrive on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sys {

// An opaque top-level window: an HWND on Windows, an X11 window id elsewhere. 0 = none.
using WindowHandle = std::uintptr_t;
// A process identifier. 0 = none.
using ProcessId = std::uint64_t;

// --- Source application -------------------------------------------------------------
WindowHandle clipboardOwnerWindow();
WindowHandle foregroundWindow();
ProcessId processOf(WindowHandle window);
ProcessId currentProcess();
// Full path of the process's executable, or empty.
std::string processPath(ProcessId pid);
// The executable's human-readable name (version resource on Windows, desktop entry on
// Linux), trimmed; empty when it has none.
std::string fileDescription(const std::string& path);
// The application's icon at size x size pixels as PNG bytes; empty when none is found.
std::vector<std::uint8_t> shellIconPng(const std::string& path, int size);

// --- Clipboard ------------------------------------------------------------------------
// True when the clipboard carries the format that asks monitors to leave it alone.
bool clipboardExcluded();

// --- Focus and synthetic paste --------------------------------------------------------
void rememberForeground();
void restoreForeground();
// Releases held modifiers, then types Ctrl+V. Returns an error message, empty on success.
std::string sendPaste();

// --- Global shortcuts -----------------------------------------------------------------
enum Modifier : unsigned { ModCtrl = 1, ModAlt = 2, ModShift = 4, ModSuper = 8 };
struct KeyCombo {
  unsigned modifiers = 0;  // Modifier bits
  std::string key;         // the key's name in the shortcut text form ("V", "F1", "Space", "Plus")
};
// Registers a system-wide key combination. The callback runs on a thread of the
// implementation's, once per press. Returns an error message, empty on success.
std::string registerHotkey(const KeyCombo& combo, std::function<void()> onPress);
void unregisterHotkey(const KeyCombo& combo);

// --- Open at login --------------------------------------------------------------------
// exePath is the running executable; the entry launches it with the start-at-login flag.
bool openAtLogin(const std::string& appId, const std::string& exePath);
std::string setOpenAtLogin(const std::string& appId, const std::string& exePath, bool on);

// --- Panel window ---------------------------------------------------------------------
// Asks the compositor for the translucent backdrop and rounded corners; true when the
// backdrop is active.
bool applyBackdrop(WindowHandle window);

}  // namespace sys
