// The source application on X11: the clipboard owner's (or the active window's) process
// and its executable.

#include "system/connection_x11.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <xcb/res.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace sys {

namespace {

using x11::Reply;

// 1 is PointerRoot: the focus without a window manager. X-Resource would name the X
// server itself as its client.
bool isWindow(const x11::Connection& x, WindowHandle w) {
  return w > 1 && w != x.root && w <= UINT32_MAX;
}

ProcessId resourcePid(const x11::Connection& x, xcb_window_t window) {
  if (!x.hasRes) return 0;
  xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  Reply<xcb_res_query_client_ids_reply_t> r(
      xcb_res_query_client_ids_reply(x.conn, xcb_res_query_client_ids(x.conn, 1, &spec), nullptr));
  if (!r) return 0;
  for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
        xcb_res_client_id_value_value_length(it.data) >= 1)
      return *xcb_res_client_id_value_value(it.data);
  }
  return 0;
}

// _NET_WM_PID names a process on the machine in WM_CLIENT_MACHINE; a window shown from
// another host must not be matched with a local process of the same number.
ProcessId windowManagerPid(const x11::Connection& x, xcb_window_t window) {
  const auto pid = x11::property32(x, window, x11::atom(x, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
  if (pid.empty() || pid[0] == 0) return 0;
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0) return 0;
  std::string machine = x11::property8(x, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING);
  while (!machine.empty() && machine.back() == '\0') machine.pop_back();
  return machine == host ? pid[0] : 0;
}

}  // namespace

WindowHandle clipboardOwnerWindow() {
  const x11::Connection* x = x11::connection();
  return x ? x11::selectionOwner(*x, "CLIPBOARD") : 0;
}

WindowHandle foregroundWindow() {
  const x11::Connection* x = x11::connection();
  if (!x) return 0;
  const auto active = x11::property32(*x, x->root, x11::atom(*x, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
  if (active.empty() || !isWindow(*x, active[0])) return 0;
  return active[0];
}

ProcessId processOf(WindowHandle window) {
  const x11::Connection* x = x11::connection();
  if (!x || !isWindow(*x, window)) return 0;
  const auto w = xcb_window_t(window);
  if (ProcessId pid = resourcePid(*x, w)) return pid;
  return windowManagerPid(*x, w);
}

ProcessId currentProcess() {
  return ProcessId(getpid());
}

std::string processPath(ProcessId pid) {
  if (pid == 0) return {};
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  if (ec) return {};
  // An executable replaced by an upgrade while running is reported with this suffix;
  // the program is still the one at the path.
  static const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() &&
      path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

bool clipboardExcluded() {
  return false;
}  // X11 has no format asking monitors to look away

bool allowForeground(ProcessId) {
  return true;
}  // X11 window managers take the activation request as it comes

std::vector<std::uint8_t> shellIconPng(const std::string&, int) {
  return {};
}  // see desktopIconName

}  // namespace sys
