#pragma once
// The seam's own X connection (DISPLAY), opened on first use and shared by every thread:
// xcb serialises requests itself, so callers only need the pointer.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sys::x11 {

struct Connection {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = 0;
  bool hasRes = false;  // the X-Resource extension, for the process behind a window

  mutable std::mutex atomsMu;
  mutable std::map<std::string, xcb_atom_t> atoms;  // guarded by atomsMu
};

// Null when no display can be reached; a later call tries again.
const Connection* connection();

// The atom of that name, created when missing; cached.
xcb_atom_t atom(const Connection& x, const char* name);

// A property of 32-bit items of the given type, at most maxItems of them; empty when the
// window has no such property.
std::vector<std::uint32_t> property32(const Connection& x, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t maxItems);

// The window that owns the selection of that name ("CLIPBOARD", or a manager's, as
// "_NET_WM_CM_S0"); XCB_NONE when it has no owner.
xcb_window_t selectionOwner(const Connection& x, const char* selection);

// A property of 8-bit items (a STRING), or empty.
std::string property8(const Connection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

}  // namespace sys::x11
