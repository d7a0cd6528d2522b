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
// The executable's human-readable name, trimmed; empty when it has none. Windows: the
// version resource's FileDescription. Linux: the Name of the desktop entry whose Exec or
// TryExec runs this executable (searched in $XDG_DATA_HOME and $XDG_DATA_DIRS).
std::string fileDescription(const std::string& path);
// The application's icon at size x size pixels as PNG bytes; empty when none is found.
// Windows draws it through the shell. X11 has no such service: it is always empty there,
// and the app layer renders the icon from the two look-ups below instead.
std::vector<std::uint8_t> shellIconPng(const std::string& path, int size);

// Linux: the Icon key of the desktop entry that runs this executable (an icon theme name
// or an absolute file path); empty when no entry matches. Empty on Windows.
std::string desktopIconName(const std::string& exePath);

// A window's own icon: 32-bit pixels 0xAARRGGBB (straight alpha), row by row.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
// The window's icon (_NET_WM_ICON on X11): the smallest offered that is at least
// preferredSize in both directions, else the largest; empty when it has none.
ArgbImage windowIcon(WindowHandle window, int preferredSize);
// A top-level window of a running process of exePath that carries an icon, the active
// window first; 0 when there is none.
WindowHandle applicationWindow(const std::string& exePath);

// --- Clipboard ------------------------------------------------------------------------
// True when the clipboard carries the format that asks monitors to leave it alone.
bool clipboardExcluded();

// --- Focus and synthetic paste --------------------------------------------------------
// Saves the foreground window (0 when none) for restoreForeground; UI thread.
void rememberForeground();
// Activates the saved window again; a window that is gone is ignored.
void restoreForeground();
// Releases held modifiers, then types Ctrl+V. Returns an error message, empty on success.
// When the saved window no longer exists nothing is typed and the reason is returned:
// the focus is then wherever the system put it.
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
