#pragma once
// The Wayland side of the seam, for Wayland sessions where the program itself is an X client
// through XWayland: the seat's clipboard through data-control (every copy, whatever has
// the focus; XWayland passes Wayland copies to X only while an X window has it) and
// keystrokes through the virtual keyboard. It keeps its own connection to the compositor
// and its own thread; everything here may be called from any thread.

#include "system/system.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sys::wayland {

using Representation = std::pair<std::string, std::vector<std::uint8_t>>;  // name, bytes

// One change of the seat's clipboard made by another client.
struct Selection {
  std::vector<std::string> formats;  // every representation offered, in offer order
  std::vector<Representation> read;  // those chosen and read whole, in the chosen order
};

// Picks the representations to read from those offered; runs on the Wayland thread and
// must not block. An empty choice reads nothing (the change is still reported).
using ChooseFormats = std::function<std::vector<std::string>(const std::vector<std::string>& offered)>;
// Receives each change once its reads have finished, in the order of the changes; runs on
// the Wayland thread and must only post the work elsewhere and return.
using OnSelection = std::function<void(Selection)>;

// What the compositor offers this program, as found at start.
struct Capabilities {
  bool connected = false;       // a compositor answered on WAYLAND_DISPLAY
  std::string dataControl;      // "ext-data-control-v1", "wlr-data-control-unstable-v1" or empty
  bool virtualKeyboard = false; // zwp_virtual_keyboard_manager_v1
};

// A representation larger than this is left unread (as if it were not offered).
constexpr std::size_t kMaxRepresentation = 256u << 20;

// Connects when WAYLAND_DISPLAY is set and starts the thread; once. Without a compositor
// (or a second time) nothing starts and the capabilities say so.
Capabilities start(ChooseFormats choose, OnSelection onSelection);
// Ends the thread and the connection; no callback runs after it returns.
void stop();
Capabilities capabilities();

// Makes these representations the seat's clipboard, served by this program until another
// client replaces them. The change it causes is not reported. Returns an error message,
// empty on success.
std::string setSelection(std::vector<Representation> offers);

// Types the chord through the virtual keyboard, with no other modifier down, into whatever
// has the keyboard focus; returns once the keys are sent. Returns an error message, empty
// on success.
std::string sendPaste(PasteChord chord);

// Whether the compositor takes commands on an IPC socket (sway's, named by SWAYSOCK). sway
// centres every floating X window on mapping and on each move it asks for; only a command
// there moves it.
bool compositorIpc();
// Moves the X window (XWayland's id) to x, y of the compositor's layout (XWayland's root
// pixels) through that socket. Waits for the answer, a few milliseconds at most. Returns an
// error message, empty on success.
std::string moveXWindow(std::uint32_t window, int x, int y);

}  // namespace sys::wayland
