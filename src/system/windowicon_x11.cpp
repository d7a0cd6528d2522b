// Icons that windows carry themselves (_NET_WM_ICON), for applications without a
// desktop entry icon.

#include "system/connection_x11.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace sys {

namespace {

using x11::Reply;

// Room for 512, 256, 128, 64, 48, 32 and 16 pixel icons together.
constexpr std::uint32_t kMaxIconItems = 1u << 20;

std::vector<xcb_window_t> topLevelWindows(const x11::Connection& x) {
  const auto clients =
      x11::property32(x, x.root, x11::atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 1u << 16);
  if (!clients.empty()) return {clients.begin(), clients.end()};
  // No window manager: top-level windows are the root's children.
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.conn, xcb_query_tree(x.conn, x.root), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool hasIcon(const x11::Connection& x, xcb_window_t w) {
  return !x11::property32(x, w, x11::atom(x, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 2).empty();
}

}  // namespace

ArgbImage windowIcon(WindowHandle window, int preferredSize) {
  const x11::Connection* x = x11::connection();
  if (!x || window <= 1 || window > UINT32_MAX) return {};
  const auto data = x11::property32(*x, xcb_window_t(window), x11::atom(*x, "_NET_WM_ICON"),
                                    XCB_ATOM_CARDINAL, kMaxIconItems);
  // Entries: width, height, then width x height pixels; a truncated one ends the list.
  std::size_t best = 0, bestW = 0, bestH = 0;
  bool found = false, bestFits = false;
  for (std::size_t i = 0; i + 2 <= data.size();) {
    const std::size_t w = data[i], h = data[i + 1];
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || w * h > data.size() - i - 2) break;
    const bool fits = int(w) >= preferredSize && int(h) >= preferredSize;
    // The smallest of those at least as large as asked for, else the largest.
    const bool better = !found || (fits && (!bestFits || w * h < bestW * bestH)) ||
                        (!fits && !bestFits && w * h > bestW * bestH);
    if (better) {
      best = i;
      bestW = w;
      bestH = h;
      bestFits = fits;
      found = true;
    }
    i += 2 + w * h;
  }
  if (!found) return {};
  ArgbImage img;
  img.width = int(bestW);
  img.height = int(bestH);
  img.pixels.assign(data.begin() + std::ptrdiff_t(best + 2),
                    data.begin() + std::ptrdiff_t(best + 2 + bestW * bestH));
  return img;
}

WindowHandle applicationWindow(const std::string& exePath) {
  const x11::Connection* x = x11::connection();
  if (!x || exePath.empty()) return 0;
  std::vector<xcb_window_t> candidates;
  if (WindowHandle active = foregroundWindow()) candidates.push_back(xcb_window_t(active));
  for (xcb_window_t w : topLevelWindows(*x)) candidates.push_back(w);
  std::map<ProcessId, bool> runsIt;
  for (xcb_window_t w : candidates) {
    const ProcessId pid = processOf(w);
    if (pid == 0) continue;
    auto it = runsIt.find(pid);
    if (it == runsIt.end()) it = runsIt.emplace(pid, processPath(pid) == exePath).first;
    if (it->second && hasIcon(*x, w)) return w;
  }
  return 0;
}

}  // namespace sys
