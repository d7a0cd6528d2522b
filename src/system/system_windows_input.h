#pragma once
// Synthetic keyboard input: one record in the layout of the system's 64-bit INPUT.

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

// Control down, V down, V up, Control up.
std::array<keyboardInput, 4> pasteRecords();
// Key-up records for the Shift, Alt and Windows keys that are down right now.
std::vector<keyboardInput> heldModifierReleases();

}  // namespace sys::win
