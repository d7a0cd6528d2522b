// The Wayland lab's keyboard: a virtual keyboard kept connected for the lab's life, so that
// the headless seat has one and its windows take the keyboard focus, and that types what
// the test asks on standard input, one line each:
//   key ctrl+alt+v      presses and releases the combination (XKB key names)
//   type some text      types the letters (lower case, digits, space)
// It answers "ready" once connected and "done" after each line.

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both stay null until global() sees the matching announcement, which main() uses to tell whether
// the compositor offers them.
wl_seat* g_seat = nullptr;
zwp_virtual_keyboard_manager_v1* g_manager = nullptr;

// Called by the registry for each global announced. It keeps the first seat and binds version 1 of
// both interfaces, the lowest there is.
void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (!std::strcmp(interface, "wl_seat") && !g_seat)
    g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (!std::strcmp(interface, "zwp_virtual_keyboard_manager_v1"))
    g_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
// Has nothing to do, but must exist: libwayland aborts when an event arrives for a null listener
// entry.
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener{global, globalRemove};

// A key as the protocol wants it. A code of 0 means the name was not found in the keymap.
struct Key {
  uint32_t code = 0;
  uint32_t mask = 0;  // the modifier it is, if any
};

// Must be set before keyNamed() is called. The compositor gets this same keymap, so codes looked
// up here mean the same keys there.
xkb_keymap* g_keymap = nullptr;

// Finds the key for a name by searching the keymap for one that yields its symbol. Modifier names
// are mapped by hand to the left-hand key, since "ctrl" or "alt" is not an XKB symbol name.
Key keyNamed(const std::string& name) {
  Key key;
  const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  const std::string lower = [&] {
    std::string s = name;
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  const char* mod = lower == "ctrl" || lower == "control" ? XKB_MOD_NAME_CTRL
                    : lower == "alt"                        ? XKB_MOD_NAME_ALT
                    : lower == "shift"                      ? XKB_MOD_NAME_SHIFT
                    : lower == "super"                      ? XKB_MOD_NAME_LOGO
                                                            : nullptr;
  xkb_keysym_t wanted = sym;
  if (mod) {
    wanted = lower == "ctrl" || lower == "control" ? XKB_KEY_Control_L
             : lower == "alt"                      ? XKB_KEY_Alt_L
             : lower == "shift"                    ? XKB_KEY_Shift_L
                                                   : XKB_KEY_Super_L;
    // The mask is the bit at the modifier's index in this keymap, so index 2 gives 4.
    key.mask = 1u << xkb_keymap_mod_get_index(g_keymap, mod);
  }
  // Only the first layout and the unshifted level are searched, so a character that needs Shift is
  // not found by itself. The lower-case comparison lets a capital letter's symbol match its key.
  for (xkb_keycode_t k = xkb_keymap_min_keycode(g_keymap); k <= xkb_keymap_max_keycode(g_keymap); ++k) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(g_keymap, k, 0, 0, &syms);
    for (int i = 0; i < n; ++i) {
      if (syms[i] == wanted || xkb_keysym_to_lower(wanted) == syms[i]) {
        // XKB keycodes are the kernel's codes plus 8, and the protocol takes the kernel's: a key
        // at 55 goes out as 47.
        key.code = k - 8;
        return key;
      }
    }
  }
  return key;
}

// Milliseconds from a clock that never runs backwards, cut to the protocol's 32 bits; the count
// wraps after about 49 days.
uint32_t now() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Presses the keys in the order given and releases them in reverse, so modifiers surround the last
// key. With masks 4 for ctrl and 8 for alt, ctrl+alt+v takes mods through 4 and 12, then back
// through 4 to 0.
void press(wl_display* display, zwp_virtual_keyboard_v1* kb, const std::vector<Key>& keys) {
  uint32_t mods = 0;
  for (const Key& k : keys) {
    zwp_virtual_keyboard_v1_key(kb, now(), k.code, 1);
    if (k.mask) {
      mods |= k.mask;
      // Modifier state is a request of its own, sent before the next key so that key arrives with
      // it in force.
      zwp_virtual_keyboard_v1_modifiers(kb, mods, 0, 0, 0);
    }
    // Waits until the compositor has handled this key before the next one is sent.
    wl_display_roundtrip(display);
  }
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    zwp_virtual_keyboard_v1_key(kb, now(), it->code, 0);
    if (it->mask) {
      mods &= ~it->mask;
      zwp_virtual_keyboard_v1_modifiers(kb, mods, 0, 0, 0);
    }
    wl_display_roundtrip(display);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "labkeyboard: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, nullptr);
  // The globals are announced during this round trip, so the check below is meaningful only after
  // it.
  wl_display_roundtrip(display);
  if (!g_seat || !g_manager) {
    std::fprintf(stderr, "labkeyboard: no seat or virtual keyboard\n");
    return 1;
  }
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  g_keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = xkb_keymap_get_as_string(g_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The terminating zero is counted and written too. The keymap travels as a file descriptor,
  // hence the in-memory file.
  const size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("labkeymap", MFD_CLOEXEC);
  if (write(fd, text, size) != ssize_t(size)) return 1;
  zwp_virtual_keyboard_v1* kb = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
  // The keymap has to come before any key; the protocol treats a key without one as an error.
  zwp_virtual_keyboard_v1_keymap(kb, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
  wl_display_roundtrip(display);
  std::cout << "ready" << std::endl;

  std::string line;
  // Ends when standard input closes; leaving then drops the connection and the keyboard with it.
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    // Only the one separating space goes, so further leading spaces are typed.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (verb == "key") {
      std::vector<Key> keys;
      std::stringstream parts(rest);
      for (std::string part; std::getline(parts, part, '+');) keys.push_back(keyNamed(part));
      press(display, kb, keys);
    } else if (verb == "type") {
      // Each character is a full press and release, so a doubled letter gives two strokes. A space
      // needs its symbol name.
      for (char c : rest) press(display, kb, {keyNamed(c == ' ' ? "space" : std::string(1, c))});
    }
    // Sent for an unknown verb too, so the caller can count on one answer per line; endl flushes
    // it through a pipe.
    std::cout << "done" << std::endl;
  }
  return 0;
}
