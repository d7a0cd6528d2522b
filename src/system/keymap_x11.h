#pragma once
// A shortcut as this X keyboard has it: the key symbols a key name stands for, and the
// modifier bits that carry Alt, Super and NumLock in the current modifier map.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sys::x11 {

// The keysyms that may stand for a key name, most likely first; empty when none.
std::vector<xcb_keysym_t> keysymsOf(const std::string& name);

// The modifier bits that carry Alt, Super and NumLock (0: no key carries it).
struct Masks {
  std::uint16_t alt = XCB_MOD_MASK_1;
  std::uint16_t super = XCB_MOD_MASK_4;
  std::uint16_t numLock = 0;
};

// Which of Mod1..Mod5 carry Alt, Super and NumLock in the current modifier map.
Masks modifierMasks(xcb_connection_t* conn, xcb_key_symbols_t* symbols);

// A combination's modifiers (sys::Modifier bits) as the X modifier mask that carries them.
std::uint16_t xModifiers(unsigned modifiers, const Masks& masks);

}  // namespace sys::x11
