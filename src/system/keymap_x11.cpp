/*
 * Translates a shortcut into X terms: its key name into keysyms and its modifier bits into an X
 * modifier mask. The key side depends on the name alone, while the modifier side depends on the
 * server's current map, which modifierMasks reads and xModifiers then applies. Nothing is cached
 * here, so masks obtained before a change of the modifier map are stale and must be read again.
 */
#include "system/keymap_x11.h"

#include "system/key_name.h"
#include "system/reply_x11.h"
#include "system/system.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace sys::x11 {

namespace {

// keysymsOf indexes this table by the enum's value, so rows must stay in NamedKey order; the
// assertion below stops the build otherwise.
constexpr NamedKeyCode<xcb_keysym_t> kNamedKeysyms[] = {
    {NamedKey::Plus, XK_plus},
    {NamedKey::Space, XK_space},
    {NamedKey::Tab, XK_Tab},
    {NamedKey::CapsLock, XK_Caps_Lock},
    {NamedKey::NumLock, XK_Num_Lock},
    {NamedKey::ScrollLock, XK_Scroll_Lock},
    {NamedKey::Backspace, XK_BackSpace},
    {NamedKey::Delete, XK_Delete},
    {NamedKey::Insert, XK_Insert},
    {NamedKey::Enter, XK_Return},
    {NamedKey::Up, XK_Up},
    {NamedKey::Down, XK_Down},
    {NamedKey::Left, XK_Left},
    {NamedKey::Right, XK_Right},
    {NamedKey::Home, XK_Home},
    {NamedKey::End, XK_End},
    {NamedKey::PageUp, XK_Prior},
    {NamedKey::PageDown, XK_Next},
    {NamedKey::Escape, XK_Escape},
    {NamedKey::VolumeUp, XF86XK_AudioRaiseVolume},
    {NamedKey::VolumeDown, XF86XK_AudioLowerVolume},
    {NamedKey::VolumeMute, XF86XK_AudioMute},
    {NamedKey::MediaNextTrack, XF86XK_AudioNext},
    {NamedKey::MediaPreviousTrack, XF86XK_AudioPrev},
    {NamedKey::MediaStop, XF86XK_AudioStop},
    {NamedKey::MediaPlayPause, XF86XK_AudioPlay},
    {NamedKey::PrintScreen, XK_Print},
    {NamedKey::NumDec, XK_KP_Decimal},
    {NamedKey::NumAdd, XK_KP_Add},
    {NamedKey::NumSub, XK_KP_Subtract},
    {NamedKey::NumMult, XK_KP_Multiply},
    {NamedKey::NumDiv, XK_KP_Divide},
};
static_assert(coversNamedKeys(kNamedKeysyms));

}  // namespace

std::vector<xcb_keysym_t> keysymsOf(const std::string& name) {
  const KeyName key = parseKeyName(name);
  switch (key.kind) {
    case KeyName::Character: {
      // Letters sit on a key's first level in lower case. Latin-1 keysyms are the code
      // points themselves; every other character has its Unicode keysym.
      const char32_t c = key.character;
      if (c >= 'A' && c <= 'Z') return {xcb_keysym_t(c - 'A' + 'a')};
      if (c < 0x100) {
        // The capitals À to Þ lie 0x20 below their small letters, except 0xd7, the multiplication
        // sign. É (0xc9) gives {0xe9, 0xc9}: the small letter is preferred and the capital kept as
        // an alternative.
        const char32_t lower = (c >= 0xc0 && c <= 0xde && c != 0xd7) ? c + 0x20 : c;
        return lower == c ? std::vector<xcb_keysym_t>{c} : std::vector<xcb_keysym_t>{lower, c};
      }
      // For example, the euro sign U+20AC becomes 0x010020ac.
      return {xcb_keysym_t(0x01000000 | c)};
    }
    case KeyName::Function:
      // parseKeyName admits only 1 to 24, and these keysyms are consecutive: F7 is XK_F1 + 6.
      return {xcb_keysym_t(XK_F1 + key.number - 1)};
    case KeyName::Numpad:
      return {xcb_keysym_t(XK_KP_0 + key.number)};
    case KeyName::Named:
      return {kNamedKeysyms[std::size_t(key.named)].code};
    case KeyName::Unknown:
      break;
  }
  return {};
}

// Waits for the server's reply. If it fails, the defaults stand: Mod1 for Alt, Mod4 for Super and
// no NumLock.
Masks modifierMasks(xcb_connection_t* conn, xcb_key_symbols_t* symbols) {
  Masks masks;
  Reply<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
  if (!map) return masks;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int perModifier = map->keycodes_per_modifier;
  bool alt = false, super = false;
  // Rows 0 to 2 are Shift, Lock and Control, whose meaning is fixed. A row's number is also its
  // bit: row 3 gives 1 << 3, which is Mod1.
  for (int mod = 3; mod < 8; ++mod) {  // Mod1..Mod5
    for (int k = 0; k < perModifier; ++k) {
      const xcb_keycode_t code = codes[mod * perModifier + k];
      // Zero fills the unused slots of a row.
      if (!code) continue;
      for (int col = 0; col < 4; ++col) {
        const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, col);
        const std::uint16_t bit = std::uint16_t(1u << mod);
        if (sym == XK_Num_Lock) masks.numLock = bit;
        // The first modifier found carrying Alt wins, likewise for Super, whereas a later NumLock
        // replaces an earlier one.
        if ((sym == XK_Alt_L || sym == XK_Alt_R) && !alt) masks.alt = bit, alt = true;
        if ((sym == XK_Super_L || sym == XK_Super_R) && !super) masks.super = bit, super = true;
      }
    }
  }
  return masks;
}

// NumLock is never part of the result, even when masks has a bit for it.
std::uint16_t xModifiers(unsigned modifiers, const Masks& masks) {
  std::uint16_t out = 0;
  if (modifiers & ModCtrl) out |= XCB_MOD_MASK_CONTROL;
  if (modifiers & ModShift) out |= XCB_MOD_MASK_SHIFT;
  if (modifiers & ModAlt) out |= masks.alt;
  if (modifiers & ModSuper) out |= masks.super;
  return out;
}

}  // namespace sys::x11
