#pragma once
// What the program asks of the operating system beyond the toolkit, in plain C++ types
// (UTF-8 std::string, byte vectors, opaque handles), so each implementation compiles
// without Qt: the *_windows.cpp files (Win32) and the *_x11.cpp files (X11 / freedesktop).
// The app layer adapts this to Qt; callbacks may arrive on any thread.

#include <cstdint>
#include <functional>
#include <optional>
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

// --- Clipboard ---------------------------------------------------------------------
// True when the clipboard carries a mark asking monitors and clipboard histories to leave
// the copy alone: "ExcludeClipboardContentFromMonitorProcessing", "Clipboard Viewer
// Ignore", or "CanIncludeInClipboardHistory" holding 0. Always false on X11.
bool clipboardExcluded();

// Windows only (X11 reads the clipboard through the toolkit). The names of the
// representations on the clipboard, in clipboard order, each once: "text/uri-list" for a
// file drop, "text/plain" for text, "text/html" for "HTML Format", "image/png" for "PNG"
// or a bitmap, and every other registered format under its registered name.
std::vector<std::string> clipboardFormats();
// Each read is absent when the clipboard does not offer the representation or it cannot be
// read. Text: UTF-8, up to the first NUL, every CR LF turned into LF.
std::optional<std::string> clipboardText();
// The fragment of "HTML Format" between its StartFragment and EndFragment offsets; empty
// when they are missing or inconsistent.
std::optional<std::string> clipboardHtml();
// The "PNG" format's bytes unchanged, else the bitmap encoded as PNG (a version 5 bitmap
// keeps its alpha; a classic one is opaque).
std::optional<std::vector<std::uint8_t>> clipboardPng();
// The paths of a file drop, in clipboard order.
std::optional<std::vector<std::string>> clipboardFiles();

// What one write puts on the clipboard; empty members are left out. Text and HTML are UTF-8.
struct ClipboardWrite {
  std::string text;                // Unicode text, LF written as CR LF
  std::string html;                // an HTML fragment, as "HTML Format" around it
  std::vector<std::uint8_t> png;   // "PNG" as given, plus the decoded bitmap
  std::vector<std::string> files;  // a file drop
};
// Replaces the clipboard's content in one transaction. Returns an error message, empty on
// success.
std::string writeClipboard(const ClipboardWrite& content);

// --- Focus and synthetic paste --------------------------------------------------------
// Saves the foreground window (0 when none) for restoreForeground; UI thread. On Windows
// a window of this process's own (the tray menu, the panel) is not saved: the window saved
// before stays.
void rememberForeground();
// Activates the saved window again; a window that is gone is ignored.
void restoreForeground();
// X11: the window rememberForeground saved, 0 when none was active (under XWayland: a
// Wayland window had the focus).
WindowHandle rememberedForeground();
// The keystroke that pastes in a window. Terminal emulators take Ctrl+V as a literal
// character; Shift+Insert pastes in all of them, from PRIMARY in some (xterm) and from
// the clipboard in others, so a paste by Shift+Insert also puts the item in PRIMARY.
enum class PasteChord { CtrlV, ShiftInsert, CtrlShiftV };
// The keystroke for the window saved by rememberForeground (pastechord.h holds the table
// of window classes). Windows: always Ctrl+V, which its console and terminal windows take.
PasteChord pasteChord();
// Releases held modifiers, then types the chord, in one batch of input. Returns an error
// message, empty on success. When the saved window no longer exists, or another window is
// in front, nothing is typed and the reason is returned: the focus is then wherever the
// system or the user put it.
std::string sendPaste(PasteChord chord = PasteChord::CtrlV);
// Lets another process (the running instance a second launch hands over to) bring its
// window to the foreground. False when the system refused.
bool allowForeground(ProcessId pid);

// --- Single instance --------------------------------------------------------------------
// Windows only: takes the mutex of that name in the session's namespace for the rest of the
// process's life. The kernel releases it with its holder however that ends, so unlike a
// lock file naming a process ID it can never be left behind. Taken also when its last
// holder ended without releasing it; Held while another live process (or an earlier call
// in this one) holds it; Failed with error set when the system refused.
enum class MutexState { Taken, Held, Failed };
MutexState takeSessionMutex(const std::string& name, std::string* error);
// Windows only: the process at the server end of a connected named pipe (a handle); 0 when
// unknown.
ProcessId pipeServerProcess(std::intptr_t pipe);

// --- Notifications ----------------------------------------------------------------------
// Windows only: why the user's settings keep the tray icon's messages from showing (all
// notifications off, or balloon messages off by setting or policy); empty when nothing
// known keeps them off. A per-application switch is not among what it can see.
std::string notificationsBlocked();

// --- Global shortcuts -----------------------------------------------------------------
enum Modifier : unsigned { ModCtrl = 1, ModAlt = 2, ModShift = 4, ModSuper = 8 };
struct KeyCombo {
  unsigned modifiers = 0;  // Modifier bits
  std::string key;         // the key's name in the shortcut text form ("V", "F1", "Space", "Plus")
};
// Registers a system-wide key combination. The callback runs on the implementation's own
// shortcut thread, once per press: it must only post the work to the UI thread and return
// (never register, unregister or wait on that thread). Returns an error message, empty on
// success.
std::string registerHotkey(const KeyCombo& combo, std::function<void()> onPress);
void unregisterHotkey(const KeyCombo& combo);

// --- Open at login --------------------------------------------------------------------
// exePath is the running executable; the entry launches it with the start-at-login flag.
bool openAtLogin(const std::string& appId, const std::string& exePath);
std::string setOpenAtLogin(const std::string& appId, const std::string& exePath, bool on);

// --- Fonts ------------------------------------------------------------------------------
// Loads the system's font configuration now, on the calling thread, so that the toolkit's
// first font finds it ready (X11: fontconfig's files and caches, ~10 ms; Windows: nothing
// to do). Safe to call from any thread, also while the toolkit loads fonts itself.
void preloadFonts();

// --- Panel window ---------------------------------------------------------------------
// Asks the compositor for the translucent backdrop and rounded corners; true when the
// backdrop is active. Windows only: X11 has no backdrop to ask for.
bool applyBackdrop(WindowHandle window);

// Leaves a window out of taskbars and pagers (and, on Windows, Alt+Tab). Call it while the
// window is hidden: the X window manager drops the states of a withdrawn window, and the
// Windows taskbar looks at a window's style only when it is shown.
void skipTaskbarAndPager(WindowHandle window);

// X11: whether a compositing manager runs (the _NET_WM_CM_S0 selection has an owner), so
// that a window's alpha channel shows on screen.
bool compositorActive();

// X11: whether an XEmbed tray runs (the _NET_SYSTEM_TRAY_S0 selection has an owner), and
// whether an X event (an xcb_generic_event_t, as the toolkit receives it) is a new tray's
// announcement (the MANAGER message on the root window).
bool xembedTrayPresent();
bool isXembedTrayAnnouncement(const void* event);

// X11: the work area of the monitor at monitor (root window pixels): the monitor less what
// the docks reserve along its edges (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT).
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
PixelRect workArea(const PixelRect& monitor);

}  // namespace sys
