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

void typeCtrlAltV() {
  std::vector<INPUT> keys = {key(VK_CONTROL, 0),
                             key(VK_MENU, 0),
                             key('V', 0),
                             key('V', KEYEVENTF_KEYUP),
                             key(VK_MENU, KEYEVENTF_KEYUP),
                             key(VK_CONTROL, KEYEVENTF_KEYUP)};
  ASSERT_EQ(SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT)), keys.size());
}

const sys::KeyCombo kCtrlAltV{sys::ModCtrl | sys::ModAlt, "V"};

}  // namespace

// A second registration of the same combination is refused and leaves the first one
// working; a press reaches its callback exactly once.
TEST(Hotkeys, RegisteredTwiceAndPressedOnce) {
  std::atomic<int> presses{0};
  ASSERT_EQ(sys::registerHotkey(kCtrlAltV, [&] { ++presses; }), "");
  const std::string second = sys::registerHotkey(kCtrlAltV, [] {});
  EXPECT_NE(second.find("already registered"), std::string::npos) << second;

  typeCtrlAltV();
  EXPECT_TRUE(support::waitFor([&] { return presses.load() >= 1; }));
  Sleep(300);
  EXPECT_EQ(presses.load(), 1);

  // Unregistered, the combination is free again.
  sys::unregisterHotkey(kCtrlAltV);
  EXPECT_EQ(sys::registerHotkey(kCtrlAltV, [] {}), "");
  sys::unregisterHotkey(kCtrlAltV);
}

// Held by another application: the system's refusal comes back as the same error.
TEST(Hotkeys, HeldByAnotherProcess) {
  support::Child child;
  ASSERT_TRUE(child.start(support::binDir() + L"\\child.exe", L"hotkey")) << child.error();
  const std::string error = sys::registerHotkey({sys::ModCtrl | sys::ModAlt, "B"}, [] {});
  EXPECT_NE(error.find("already registered"), std::string::npos) << error;
}

TEST(Hotkeys, KeyWithoutVirtualKeyCode) {
  const std::string error = sys::registerHotkey({sys::ModCtrl, "NoSuchKey"}, [] {});
  EXPECT_NE(error.find("no virtual-key code"), std::string::npos) << error;
}
