#include "system/system.h"
#include "system/system_windows_input.h"

#include <windows.h>

#include <gtest/gtest.h>

using sys::win::keyboardInput;

// The record must be the system's own INPUT, byte for byte, or SendInput refuses it.
TEST(Paste, RecordLayout) {
  EXPECT_EQ(sizeof(keyboardInput), 40u);
  EXPECT_EQ(sizeof(keyboardInput), sizeof(INPUT));
  const auto records = sys::win::pasteRecords();
  const WORD keys[] = {VK_CONTROL, 'V', 'V', VK_CONTROL};
  const DWORD flags[] = {0, 0, KEYEVENTF_KEYUP, KEYEVENTF_KEYUP};
  for (int i = 0; i < 4; ++i) {
    INPUT input;
    static_assert(sizeof input == sizeof records[i]);
    memcpy(&input, &records[i], sizeof input);
    EXPECT_EQ(input.type, DWORD(INPUT_KEYBOARD));
    EXPECT_EQ(input.ki.wVk, keys[i]);
    EXPECT_EQ(input.ki.dwFlags, flags[i]);
    EXPECT_EQ(input.ki.wScan, 0);
    EXPECT_EQ(input.ki.time, 0u);
    EXPECT_EQ(input.ki.dwExtraInfo, 0u);
  }
}

// SendInput takes all four records.
TEST(Paste, SendsFourRecords) {
  EXPECT_EQ(sys::sendPaste(), "");
}

// A Shift still held from the shortcut is released first: Ctrl+Shift+V is another command.
TEST(Paste, ReleasesHeldShift) {
  INPUT shift{};
  shift.type = INPUT_KEYBOARD;
  shift.ki.wVk = VK_LSHIFT;
  ASSERT_EQ(SendInput(1, &shift, sizeof shift), 1u);
  // The key state belongs to the whole session: never leave Shift down for other tests.
  struct Release {
    INPUT up;
    ~Release() { SendInput(1, &up, sizeof up); }
  } release{shift};
  release.up.ki.dwFlags = KEYEVENTF_KEYUP;
  if (!(GetAsyncKeyState(VK_LSHIFT) & 0x8000)) GTEST_SKIP() << "this session does not track key state";
  EXPECT_EQ(sys::sendPaste(), "");
  EXPECT_FALSE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
}
