/*
 * Opens one X connection on demand, keeps it for the process and answers small blocking queries
 * over it. connection() hands out the shared pointer; the other functions take that connection,
 * send a request and wait for the reply. Selection lookups go through the atom cache first, to
 * turn a name into the id the server knows. A failed request is not told apart from an absent
 * value: both come back empty or as the none constant.
 */
#include "system/connection_x11.h"
#include "system/reply_x11.h"

#include <xcb/res.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace sys::x11 {

namespace {

// Held while open() runs, so threads arriving together wait and then share the connection the
// first one made.
std::mutex g_mu;
Connection* g_current = nullptr;  // guarded by g_mu

Connection* open() {
  int screenNumber = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
  // xcb_connect does not return null on failure; the error shows only here, and even a failed
  // connection has to be disconnected to free it.
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  // The screen number comes from the display string; running out of screens before reaching it
  // counts as a failure.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(conn);
    return nullptr;
  }
  auto* x = new Connection;
  x->conn = conn;
  x->root = it.data->root;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_res_id);
  if (ext && ext->present) {
    // Client ids (the PID of a window's client) arrived with X-Resource 1.2.
    Reply<xcb_res_query_version_reply_t> v(
        xcb_res_query_version_reply(conn, xcb_res_query_version(conn, 1, 2), nullptr));
    x->hasRes = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
  }
  return x;
}

}  // namespace

const Connection* connection() {
  std::lock_guard lock(g_mu);
  if (g_current && !xcb_connection_has_error(g_current->conn)) return g_current;
  // A broken connection is left allocated, not closed: another thread may still be
  // inside a request on it, and this happens at most once per server loss.
  g_current = open();
  return g_current;
}

xcb_atom_t atom(const Connection& x, const char* name) {
  {
    std::lock_guard lock(x.atomsMu);
    auto it = x.atoms.find(name);
    if (it != x.atoms.end()) return it->second;
  }
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(x.conn, xcb_intern_atom(x.conn, 0, uint16_t(std::strlen(name)), name), nullptr));
  if (!r) return XCB_ATOM_NONE;
  // The lock is not held during the round trip, so two threads may both ask for a new name. The
  // server gives both the same atom, and the second store changes nothing.
  std::lock_guard lock(x.atomsMu);
  x.atoms[name] = r->atom;
  return r->atom;
}

std::vector<std::uint32_t> property32(const Connection& x, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, std::uint32_t maxItems) {
  if (!window || property == XCB_ATOM_NONE) return {};
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      x.conn, xcb_get_property(x.conn, 0, window, property, type, 0, maxItems), nullptr));
  // A missing property replies with format 0, and one of another type replies without its data, so
  // both end here.
  if (!r || r->format != 32 || r->type != type) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  const int n = xcb_get_property_value_length(r.get()) / 4;
  return std::vector<std::uint32_t>(data, data + n);
}

xcb_window_t selectionOwner(const Connection& x, const char* selection) {
  const xcb_atom_t name = atom(x, selection);
  if (name == XCB_ATOM_NONE) return XCB_NONE;
  Reply<xcb_get_selection_owner_reply_t> r(
      xcb_get_selection_owner_reply(x.conn, xcb_get_selection_owner(x.conn, name), nullptr));
  return r ? r->owner : XCB_NONE;
}

std::string property8(const Connection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  if (!window || property == XCB_ATOM_NONE) return {};
  // The length is counted in 4-byte units: at most 4096 bytes are read, and a longer value is cut
  // there.
  Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(x.conn, xcb_get_property(x.conn, 0, window, property, type, 0, 1024), nullptr));
  if (!r || r->format != 8 || r->type != type) return {};
  const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
  return std::string(data, std::size_t(xcb_get_property_value_length(r.get())));
}

}  // namespace sys::x11
