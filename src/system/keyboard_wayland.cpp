// Keystrokes through the compositor's virtual keyboard (wlroots compositors offer it), for
// pasting into Wayland windows, which XTest cannot reach. The keyboard stays connected for
// the program's life with one standard keymap: a keymap of unusual keycodes would become the
// seat's and move XWayland's keycodes under every X client's key grabs.

#include "system/connection_wayland.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace sys::wayland::detail {

namespace {

// evdev key codes are XKB's less 8.
constexpr std::uint32_t kEvdevOffset = 8;
constexpr std::uint32_t kPressed = 1;   // WL_KEYBOARD_KEY_STATE_PRESSED
constexpr std::uint32_t kReleased = 0;  // WL_KEYBOARD_KEY_STATE_RELEASED
constexpr std::uint32_t kXkbV1 = 1;     // WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1

struct Keymap {
  std::string text;
  // evdev codes, 0 = none, and the modifier masks
  std::uint32_t control = 0, shift = 0, v = 0, insert = 0;
  std::uint32_t controlMask = 0, shiftMask = 0;
};

std::uint32_t keyOf(xkb_keymap* keymap, xkb_keysym_t wanted) {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
    for (int i = 0; i < n; ++i) {
      if (syms[i] == wanted) return key - kEvdevOffset;
    }
  }
  return 0;
}

// The system's default layout (XKB_DEFAULT_* or the compiled-in defaults).
Keymap standardKeymap() {
  Keymap out;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return out;
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap) {
    if (char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
      out.text = text;
      std::free(text);
    }
    out.control = keyOf(keymap, XKB_KEY_Control_L);
    out.shift = keyOf(keymap, XKB_KEY_Shift_L);
    out.v = keyOf(keymap, XKB_KEY_v);
    out.insert = keyOf(keymap, XKB_KEY_Insert);
    const xkb_mod_index_t ctrl = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    if (ctrl != XKB_MOD_INVALID) out.controlMask = 1u << ctrl;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    if (shift != XKB_MOD_INVALID) out.shiftMask = 1u << shift;
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return out;
}

std::uint32_t nowMs() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class KeyboardPart final : public Part {
public:
  KeyboardPart(zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat, Keymap keymap)
      : m_manager(manager), m_keymap(std::move(keymap)) {
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // The keymap travels as a file, with its terminating NUL.
    const int fd = memfd_create("vellumbox-keymap", MFD_CLOEXEC);
    const std::size_t size = m_keymap.text.size() + 1;
    if (fd >= 0 && write(fd, m_keymap.text.c_str(), size) == ssize_t(size)) {
      zwp_virtual_keyboard_v1_keymap(m_keyboard, kXkbV1, fd, std::uint32_t(size));
      m_usable = m_keymap.control && m_keymap.shift && m_keymap.v && m_keymap.insert;
    }
    if (fd >= 0) close(fd);
  }
  ~KeyboardPart() override {
    zwp_virtual_keyboard_v1_destroy(m_keyboard);
    zwp_virtual_keyboard_manager_v1_destroy(m_manager);
  }

  std::string paste(wl_display* display, PasteChord chord) {
    if (!m_usable) return "could not paste: the keymap has no Ctrl, Shift, V or Insert key";
    struct Down {
      std::uint32_t key, mask;
    };
    std::vector<Down> modifiers;
    if (chord != PasteChord::ShiftInsert) modifiers.push_back({m_keymap.control, m_keymap.controlMask});
    if (chord != PasteChord::CtrlV) modifiers.push_back({m_keymap.shift, m_keymap.shiftMask});
    const std::uint32_t key = chord == PasteChord::ShiftInsert ? m_keymap.insert : m_keymap.v;
    // This keyboard's own state is all the focused window sees while it types: no Shift,
    // Alt or Super the user still holds on another keyboard comes along.
    const std::uint32_t t = nowMs();
    std::uint32_t mask = 0;
    zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    for (const Down& m : modifiers) {
      zwp_virtual_keyboard_v1_key(m_keyboard, t, m.key, kPressed);
      mask |= m.mask;
      zwp_virtual_keyboard_v1_modifiers(m_keyboard, mask, 0, 0, 0);
    }
    zwp_virtual_keyboard_v1_key(m_keyboard, t, key, kPressed);
    zwp_virtual_keyboard_v1_key(m_keyboard, t + 1, key, kReleased);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
      zwp_virtual_keyboard_v1_key(m_keyboard, t + 1, m->key, kReleased);
      mask &= ~m->mask;
      zwp_virtual_keyboard_v1_modifiers(m_keyboard, mask, 0, 0, 0);
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) return "could not paste: the compositor has gone";
    return {};
  }

private:
  zwp_virtual_keyboard_manager_v1* m_manager;
  zwp_virtual_keyboard_v1* m_keyboard = nullptr;
  Keymap m_keymap;
  bool m_usable = false;
};

}  // namespace

std::unique_ptr<Part> startKeyboard(Session& session, Capabilities& found) {
  auto* manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
      session.bind("zwp_virtual_keyboard_manager_v1", &zwp_virtual_keyboard_manager_v1_interface, 1));
  if (!manager) return nullptr;
  Keymap keymap = standardKeymap();
  if (keymap.text.empty()) {
    zwp_virtual_keyboard_manager_v1_destroy(manager);
    return nullptr;
  }
  found.virtualKeyboard = true;
  return std::make_unique<KeyboardPart>(manager, session.seat, std::move(keymap));
}

}  // namespace sys::wayland::detail

namespace sys::wayland {

std::string sendPaste(PasteChord chord) {
  return detail::call([chord](detail::Session& s) -> std::string {
    auto* part = static_cast<detail::KeyboardPart*>(s.keyboard);
    if (!part) return "could not paste: the compositor offers no virtual keyboard";
    return part->paste(s.display, chord);
  });
}

}  // namespace sys::wayland
