// Focus and synthetic paste on X11: the window manager activates windows on request
// (_NET_ACTIVE_WINDOW), and XTest types into whatever window has the focus.

#include "system/connection_x11.h"
#include "system/pastechord.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sys {

namespace {

std::mutex g_savedMu;
WindowHandle g_saved = 0;  // guarded by g_savedMu

// Two pastes must not interleave their key events: one's modifier release would cut
// into the other's Ctrl+V.
std::mutex g_typingMu;

constexpr xcb_keysym_t kControlL = 0xffe3;  // XK_Control_L
constexpr xcb_keysym_t kShiftL = 0xffe1;    // XK_Shift_L
constexpr xcb_keysym_t kV = 0x0076;         // XK_v
constexpr xcb_keysym_t kInsert = 0xff63;    // XK_Insert

// The "source indication" of a request that comes from a pager-like tool acting for the
// user: window managers honour it without the focus-stealing checks.
constexpr std::uint32_t kSourcePager = 2;

using x11::KeySymbols;
using x11::Reply;

WindowHandle savedForeground() {
  std::lock_guard lock(g_savedMu);
  return g_saved;
}

bool windowExists(const x11::Connection& x, WindowHandle window) {
  Reply<xcb_get_window_attributes_reply_t> r(xcb_get_window_attributes_reply(
      x.conn, xcb_get_window_attributes(x.conn, xcb_window_t(window)), nullptr));
  return r != nullptr;
}

std::string fakeKey(const x11::Connection& x, std::uint8_t type, xcb_keycode_t key) {
  xcb_generic_error_t* error = xcb_request_check(
      x.conn, xcb_test_fake_input_checked(x.conn, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0));
  if (!error) return {};
  const int code = error->error_code;
  std::free(error);
  return "could not paste: X error " + std::to_string(code);
}

xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
  Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
  return codes ? codes.get()[0] : xcb_keycode_t(XCB_NO_SYMBOL);
}

// The modifier keys that are down now: a Shift, Alt or Super the user still holds would
// turn the fake Ctrl+V into another shortcut (Alt+Ctrl+V is our own).
std::vector<xcb_keycode_t> heldModifiers(const x11::Connection& x) {
  Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(x.conn, xcb_query_keymap(x.conn), nullptr));
  Reply<xcb_get_modifier_mapping_reply_t> mapping(
      xcb_get_modifier_mapping_reply(x.conn, xcb_get_modifier_mapping(x.conn), nullptr));
  std::vector<xcb_keycode_t> held;
  if (!keymap || !mapping) return held;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int n = xcb_get_modifier_mapping_keycodes_length(mapping.get());
  for (int i = 0; i < n; ++i) {
    const xcb_keycode_t key = codes[i];
    if (key == 0) continue;
    const bool down = keymap->keys[key / 8] & (1 << (key % 8));
    bool listed = false;
    for (xcb_keycode_t k : held) listed = listed || k == key;
    if (down && !listed) held.push_back(key);
  }
  return held;
}

}  // namespace

void rememberForeground() {
  const WindowHandle window = foregroundWindow();
  std::lock_guard lock(g_savedMu);
  g_saved = window;
}

WindowHandle rememberedForeground() {
  return savedForeground();
}

void restoreForeground() {
  const WindowHandle window = savedForeground();
  if (!window) return;
  const x11::Connection* x = x11::connection();
  if (!x || !windowExists(*x, window)) return;

  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = xcb_window_t(window);
  event.type = x11::atom(*x, "_NET_ACTIVE_WINDOW");
  event.data.data32[0] = kSourcePager;
  event.data.data32[1] = XCB_CURRENT_TIME;
  event.data.data32[2] = XCB_NONE;  // the window we had active: none of ours counts
  xcb_send_event(x->conn, 0, x->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(x->conn);
}

PasteChord pasteChord() {
  const WindowHandle window = savedForeground();
  const x11::Connection* x = x11::connection();
  if (!window || !x) return PasteChord::CtrlV;
  return pasteChordForWmClass(x11::property8(*x, xcb_window_t(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
}

std::string sendPaste(PasteChord chord) {
  const x11::Connection* x = x11::connection();
  if (!x) return "could not paste: no X display";
  // The focus went somewhere the user did not choose: typing there could paste into, or
  // trigger a shortcut of, an unrelated window.
  const WindowHandle saved = savedForeground();
  if (saved && !windowExists(*x, saved)) return "the window to paste into no longer exists";
  if (saved && foregroundWindow() != saved) return "another window than the one to paste into is in front";
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(x->conn, &xcb_test_id);
  if (!xtest || !xtest->present) return "could not paste: the X server has no XTest extension";

  KeySymbols symbols(xcb_key_symbols_alloc(x->conn));
  if (!symbols) return "could not paste: no keyboard mapping";
  // Modifiers first, pressed in order and released in reverse around the one key.
  std::vector<xcb_keysym_t> chordKeys;
  switch (chord) {
    case PasteChord::CtrlV: chordKeys = {kControlL, kV}; break;
    case PasteChord::ShiftInsert: chordKeys = {kShiftL, kInsert}; break;
    case PasteChord::CtrlShiftV: chordKeys = {kControlL, kShiftL, kV}; break;
  }
  std::vector<xcb_keycode_t> codes;
  for (xcb_keysym_t keysym : chordKeys) {
    codes.push_back(keycodeOf(symbols.get(), keysym));
    if (codes.back() == XCB_NO_SYMBOL) return "could not paste: the keyboard lacks a key of the paste keystroke";
  }

  std::lock_guard lock(g_typingMu);
  std::vector<std::pair<std::uint8_t, xcb_keycode_t>> keys;
  for (xcb_keycode_t key : heldModifiers(*x)) keys.emplace_back(XCB_KEY_RELEASE, key);
  for (xcb_keycode_t key : codes) keys.emplace_back(XCB_KEY_PRESS, key);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) keys.emplace_back(XCB_KEY_RELEASE, *it);
  // Every event is sent even after a failure, so no key is left down.
  std::string error;
  for (const auto& [type, key] : keys) {
    std::string e = fakeKey(*x, type, key);
    if (error.empty()) error = std::move(e);
  }
  return error;
}

}  // namespace sys
