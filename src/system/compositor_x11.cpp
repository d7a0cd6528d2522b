// The desktop's managers on X11: whether a compositing manager runs on the display (only
// then does a window's alpha channel, the panel's rounded corners, show on screen) and
// whether an XEmbed tray does, and the states that keep the panel out of taskbars and pagers.

#include "system/connection_x11.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace sys {

namespace {

using x11::Reply;

}  // namespace

bool compositorActive() {
  const x11::Connection* x = x11::connection();
  return x && x11::selectionOwner(*x, "_NET_WM_CM_S0") != XCB_NONE;
}

bool xembedTrayPresent() {
  const x11::Connection* x = x11::connection();
  return x && x11::selectionOwner(*x, "_NET_SYSTEM_TRAY_S0") != XCB_NONE;
}

bool isXembedTrayAnnouncement(const void* event) {
  const auto* e = static_cast<const xcb_generic_event_t*>(event);
  if (!e || (e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const x11::Connection* x = x11::connection();
  if (!x) return false;
  // Atoms are the server's: the same on the toolkit's connection as on this one.
  const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
  return m->format == 32 && m->type == x11::atom(*x, "MANAGER") &&
         m->data.data32[1] == x11::atom(*x, "_NET_SYSTEM_TRAY_S0");
}

void skipTaskbarAndPager(WindowHandle window) {
  const x11::Connection* x = x11::connection();
  if (!x || window == 0 || window > UINT32_MAX) return;
  const auto w = xcb_window_t(window);
  const xcb_atom_t state = x11::atom(*x, "_NET_WM_STATE");
  std::vector<std::uint32_t> atoms = x11::property32(*x, w, state, XCB_ATOM_ATOM, 64);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t a = x11::atom(*x, name);
    if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  xcb_change_property(x->conn, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                      std::uint32_t(atoms.size()), atoms.data());
  // A round trip: the toolkit reads the property on its own connection as it maps the
  // window, and must find the change there.
  Reply<xcb_get_input_focus_reply_t> sync(
      xcb_get_input_focus_reply(x->conn, xcb_get_input_focus(x->conn), nullptr));
}

}  // namespace sys
