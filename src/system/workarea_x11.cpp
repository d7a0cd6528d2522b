// A monitor's work area from the docks' struts: the toolkit reports whole monitors as
// available when there are several.

#include "system/workarea_x11.h"
#include "system/reply_x11.h"

#include "system/connection_x11.h"
#include "system/system.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace sys {

namespace {

using x11::Reply;

// The windows that may reserve edges: the managed clients and the root's own children.
std::set<xcb_window_t> candidates(const x11::Connection& x) {
  std::set<xcb_window_t> out;
  for (std::uint32_t w : x11::property32(x, x.root, x11::atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096))
    out.insert(w);
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    out.insert(children, children + xcb_query_tree_children_length(tree.get()));
  }
  return out;
}

}  // namespace

PixelRect workArea(const PixelRect& monitor) {
  const x11::Connection* x = x11::connection();
  if (!x) return monitor;
  Reply<xcb_get_geometry_reply_t> rootGeometry(
      xcb_get_geometry_reply(x->conn, xcb_get_geometry(x->conn, x->root), nullptr));
  if (!rootGeometry) return monitor;
  const int rootW = rootGeometry->width;
  const int rootH = rootGeometry->height;
  const xcb_atom_t partial = x11::atom(*x, "_NET_WM_STRUT_PARTIAL");
  const xcb_atom_t full = x11::atom(*x, "_NET_WM_STRUT");

  // All requests first, then the replies: one round trip rather than one per window.
  const std::set<xcb_window_t> windows = candidates(*x);
  struct Pending {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t partial, full;
  };
  std::vector<Pending> pending;
  pending.reserve(windows.size());
  for (xcb_window_t w : windows) {
    pending.push_back({xcb_get_window_attributes(x->conn, w),
                       xcb_get_property(x->conn, 0, w, partial, XCB_ATOM_CARDINAL, 0, 12),
                       xcb_get_property(x->conn, 0, w, full, XCB_ATOM_CARDINAL, 0, 4)});
  }
  std::vector<x11::Strut> struts;
  for (const Pending& p : pending) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(x->conn, p.attributes, nullptr));
    Reply<xcb_get_property_reply_t> sp(xcb_get_property_reply(x->conn, p.partial, nullptr));
    Reply<xcb_get_property_reply_t> sf(xcb_get_property_reply(x->conn, p.full, nullptr));
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    x11::Strut s;
    if (sp && sp->format == 32 && xcb_get_property_value_length(sp.get()) >= 48) {
      std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(sp.get())), 12, s.v);
    } else if (sf && sf->format == 32 && xcb_get_property_value_length(sf.get()) >= 16) {
      std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(sf.get())), 4, s.v);
      // The old form reserves the whole length of each edge.
      s.v[5] = s.v[7] = std::uint32_t(rootH - 1);
      s.v[9] = s.v[11] = std::uint32_t(rootW - 1);
    } else {
      continue;
    }
    struts.push_back(s);
  }
  return x11::workAreaFromStruts(monitor, rootW, rootH, struts);
}

namespace x11 {

PixelRect workAreaFromStruts(const PixelRect& monitor, int rootWidth, int rootHeight,
                             const std::vector<Strut>& struts) {
  int left = monitor.x, top = monitor.y;
  int right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;  // exclusive
  // Whether [start, end] (inclusive) meets [from, from + length).
  const auto meets = [](std::uint32_t start, std::uint32_t end, int from, int length) {
    return std::int64_t(start) < std::int64_t(from) + length && std::int64_t(end) >= from;
  };
  for (const Strut& s : struts) {
    const auto& v = s.v;
    if (v[0] && meets(v[4], v[5], monitor.y, monitor.height) && int(v[0]) > left) left = int(v[0]);
    if (v[1] && meets(v[6], v[7], monitor.y, monitor.height) && rootWidth - int(v[1]) < right)
      right = rootWidth - int(v[1]);
    if (v[2] && meets(v[8], v[9], monitor.x, monitor.width) && int(v[2]) > top) top = int(v[2]);
    if (v[3] && meets(v[10], v[11], monitor.x, monitor.width) && rootHeight - int(v[3]) < bottom)
      bottom = rootHeight - int(v[3]);
  }
  // A strut that would leave nothing is someone else's mistake: keep the whole monitor.
  if (right - left <= 0 || bottom - top <= 0) return monitor;
  return {left, top, right - left, bottom - top};
}

}  // namespace x11

}  // namespace sys
