/*
 * Types Ctrl+V into whatever has the keyboard focus. sendPaste first lifts the modifiers the user
 * is holding, then sends the four records of the chord; it returns an empty string when all four
 * were accepted and an error text otherwise.
 */
#include "system/system_windows_input.h"
#include "system/system.h"
#include "system/system_windows_text.h"

#include <windows.h>

#include <cstddef>

namespace sys {

namespace win {

// sendPaste casts these records to INPUT, so a field at another offset would be read as something
// else; a mismatch stops the build here.
static_assert(sizeof(keyboardInput) == sizeof(INPUT));
static_assert(offsetof(keyboardInput, vk) == offsetof(INPUT, ki.wVk));
static_assert(offsetof(keyboardInput, scan) == offsetof(INPUT, ki.wScan));
static_assert(offsetof(keyboardInput, flags) == offsetof(INPUT, ki.dwFlags));
static_assert(offsetof(keyboardInput, time) == offsetof(INPUT, ki.time));
static_assert(offsetof(keyboardInput, extra) == offsetof(INPUT, ki.dwExtraInfo));

namespace {
keyboardInput key(std::uint16_t vk, std::uint32_t flags) {
  keyboardInput record;
  record.vk = vk;
  record.flags = flags;
  return record;
}
}  // namespace

std::array<keyboardInput, 4> pasteRecords() {
  return {key(VK_CONTROL, 0), key('V', 0), key('V', kKeyUp), key(VK_CONTROL, kKeyUp)};
}

std::vector<keyboardInput> heldModifierReleases() {
  struct Held {
    std::uint16_t vk;
    std::uint32_t extended;
  };
  // A held Shift, Alt or Windows key would turn Ctrl+V into another combination.
  constexpr Held modifiers[] = {{VK_LSHIFT, 0},
                                {VK_RSHIFT, 0},
                                {VK_LMENU, 0},
                                {VK_RMENU, KEYEVENTF_EXTENDEDKEY},
                                {VK_LWIN, KEYEVENTF_EXTENDEDKEY},
                                {VK_RWIN, KEYEVENTF_EXTENDEDKEY}};
  std::vector<keyboardInput> releases;
  // Bit 0x8000 is set while a key is down. With left Shift and right Alt held, the result is two
  // records with flags 2 and 3: key up, plus the extended bit for right Alt.
  for (const Held& m : modifiers)
    if (GetAsyncKeyState(m.vk) & 0x8000) releases.push_back(key(m.vk, kKeyUp | m.extended));
  return releases;
}

}  // namespace win

std::string sendPaste() {
  std::vector<win::keyboardInput> releases = win::heldModifierReleases();
  if (!releases.empty())
    SendInput(UINT(releases.size()), reinterpret_cast<INPUT*>(releases.data()), sizeof(win::keyboardInput));

  std::array<win::keyboardInput, 4> records = win::pasteRecords();
  // A single call keeps the four events together, so no real keystroke can fall between them.
  const UINT sent = SendInput(4, reinterpret_cast<INPUT*>(records.data()), sizeof(win::keyboardInput));
  if (sent == 4) return {};
  return "could not paste: " + win::systemMessage(GetLastError());
}

}  // namespace sys
