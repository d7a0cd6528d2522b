#pragma once
// Synthetic keyboard input: one record in the layout of the system's 64-bit INPUT.

#include "system/system.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sys::win {

struct keyboardInput {
  std::uint32_t typ = 1;  // INPUT_KEYBOARD
  std::uint32_t padding0 = 0;
  std::uint16_t vk = 0;
  std::uint16_t scan = 0;
  std::uint32_t flags = 0;  // 0 down, 2 up (1 marks an extended key)
  std::uint32_t time = 0;   // 0: the system stamps the event
  std::uint32_t padding1 = 0;
  std::uint64_t extra = 0;
  std::uint64_t padding2 = 0;
};
static_assert(sizeof(keyboardInput) == 40);

constexpr std::uint32_t kKeyUp = 2;
constexpr std::uint32_t kExtendedKey = 1;
// A virtual-key code no layout assigns: pressed while Alt or the Windows key is down, it
// keeps their release from opening the menu bar or the Start menu, and types nothing.
constexpr std::uint16_t kNeutralKey = 0xE8;

// Control down, V down, V up, Control up.
std::array<keyboardInput, 4> pasteRecords();
// The chord's modifiers down in order, its key down and up, the modifiers up in reverse.
std::vector<keyboardInput> chordRecords(PasteChord chord);

// The modifier keys a paste must release first, as bits.
enum HeldKey : unsigned {
  HeldLeftShift = 1,
  HeldRightShift = 2,
  HeldLeftAlt = 4,
  HeldRightAlt = 8,
  HeldLeftWin = 16,
  HeldRightWin = 32,
};
// Those of them that are down right now.
unsigned heldModifiers();
// The whole paste for that state, sent in one call so nothing the user types lands in
// between: the neutral key when Alt or Windows is held, the releases, then the chord.
std::vector<keyboardInput> pasteSequence(unsigned held, PasteChord chord = PasteChord::CtrlV);

}  // namespace sys::win
