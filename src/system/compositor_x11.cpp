// Whether a compositing manager runs on the display: only then does a window's alpha
// channel (the panel's rounded corners) show on screen.

#include "system/connection_x11.h"
#include "system/system.h"

#include <cstdlib>
#include <memory>

namespace sys {

bool compositorActive() {
  const x11::Connection* x = x11::connection();
  if (!x) return false;
  const xcb_atom_t selection = x11::atom(*x, "_NET_WM_CM_S0");
  if (selection == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> r(
      xcb_get_selection_owner_reply(x->conn, xcb_get_selection_owner(x->conn, selection), nullptr),
      &std::free);
  return r && r->owner != XCB_NONE;
}

}  // namespace sys
