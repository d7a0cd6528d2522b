#include "support.h"
#include "system/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

INPUT key(WORD vk, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = flags;
  return input;
}

// Presses the modifiers, taps the key and releases the modifiers, as a user would.
void press(const std::vector<WORD>& modifiers, WORD vk) {
  std::vector<INPUT> keys;
  for (const WORD m : modifiers) keys.push_back(key(m, 0));
  keys.push_back(key(vk, 0));
  keys.push_back(key(vk, KEYEVENTF_KEYUP));
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) keys.push_back(key(*m, KEYEVENTF_KEYUP));
  ASSERT_EQ(SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
}

const sys::KeyCombo kCtrlAltV{sys::ModCtrl | sys::ModAlt, "V"};

}  // namespace

struct HotkeyCase {
  const char* name;
  sys::KeyCombo combo;
  std::vector<WORD> modifiers;  // the keys a user holds
  WORD vk;                      // and the key pressed with them
};

class Hotkeys : public testing::TestWithParam<HotkeyCase> {};

// Each combination, typed on the keyboard, reaches its callback once.
TEST_P(Hotkeys, PressedOnce) {
  std::atomic<int> presses{0};
  ASSERT_EQ(sys::registerHotkey(GetParam().combo, [&] { ++presses; }), "");
  press(GetParam().modifiers, GetParam().vk);
  EXPECT_TRUE(support::waitFor([&] { return presses.load() >= 1; }, 3000));
  Sleep(100);
  EXPECT_EQ(presses.load(), 1);
  sys::unregisterHotkey(GetParam().combo);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Hotkeys,
    testing::Values(
        HotkeyCase{"ShiftF5", {sys::ModShift, "F5"}, {VK_SHIFT}, VK_F5},
        HotkeyCase{"WinF24", {sys::ModSuper, "F24"}, {VK_LWIN}, VK_F24},
        HotkeyCase{"AltNum3", {sys::ModAlt, "Num3"}, {VK_MENU}, VK_NUMPAD3},
        HotkeyCase{"CtrlAltPlus", {sys::ModCtrl | sys::ModAlt, "Plus"}, {VK_CONTROL, VK_MENU}, VK_OEM_PLUS},
        HotkeyCase{
            "CtrlShiftLowerCaseLetter", {sys::ModCtrl | sys::ModShift, "k"}, {VK_CONTROL, VK_SHIFT}, 'K'},
        HotkeyCase{"CtrlAltComma", {sys::ModCtrl | sys::ModAlt, ","}, {VK_CONTROL, VK_MENU}, VK_OEM_COMMA},
        // "?" is Shift and "/" on this layout: registered with the Shift it needs.
        HotkeyCase{"CtrlAltQuestionMark",
                   {sys::ModCtrl | sys::ModAlt, "?"},
                   {VK_CONTROL, VK_MENU, VK_SHIFT},
                   VK_OEM_2}),
    [](const auto& info) { return std::string(info.param.name); });

// Registered twice in this program: refused with our own message, the first one still
// working; unregistered, the combination is free again.
TEST(Hotkeys, RegisteredTwice) {
  std::atomic<int> presses{0};
  ASSERT_EQ(sys::registerHotkey(kCtrlAltV, [&] { ++presses; }), "");
  EXPECT_EQ(sys::registerHotkey(kCtrlAltV, [] {}), "the shortcut Ctrl+Alt+V is already registered");
  press({VK_CONTROL, VK_MENU}, 'V');
  EXPECT_TRUE(support::waitFor([&] { return presses.load() == 1; }, 3000));

  sys::unregisterHotkey(kCtrlAltV);
  EXPECT_EQ(sys::registerHotkey(kCtrlAltV, [] {}), "");
  sys::unregisterHotkey(kCtrlAltV);
}

// Held by another application: the system's refusal comes back as the same message.
TEST(Hotkeys, HeldByAnotherProcess) {
  support::Child child;
  ASSERT_TRUE(child.start(support::binDir() + L"\\child.exe", L"hotkey")) << child.error();
  EXPECT_EQ(sys::registerHotkey({sys::ModCtrl | sys::ModAlt, "B"}, [] {}),
            "the shortcut Ctrl+Alt+B is already registered");
}

TEST(Hotkeys, KeyWithoutVirtualKeyCode) {
  EXPECT_EQ(sys::registerHotkey({sys::ModCtrl, "NoSuchKey"}, [] {}),
            "the key \"NoSuchKey\" has no virtual-key code");
}
