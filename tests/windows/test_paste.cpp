#include "system/system.h"
#include "system/input_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

using sys::win::keyboardInput;

namespace {

struct Key {
  WORD vk;
  DWORD flags;
  bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& key) {
  return out << "{0x" << std::hex << key.vk << ", " << key.flags << std::dec << "}";
}

// The records as the system reads them: each one the system's own INPUT, byte for byte.
std::vector<Key> asSystemInput(const std::vector<keyboardInput>& records) {
  std::vector<Key> keys;
  for (const keyboardInput& record : records) {
    INPUT input;
    static_assert(sizeof input == sizeof record);
    std::memcpy(&input, &record, sizeof input);
    EXPECT_EQ(input.type, DWORD(INPUT_KEYBOARD));
    EXPECT_EQ(input.ki.wScan, 0);
    EXPECT_EQ(input.ki.time, 0u);
    EXPECT_EQ(input.ki.dwExtraInfo, 0u);
    keys.push_back({input.ki.wVk, input.ki.dwFlags});
  }
  return keys;
}

constexpr DWORD kUp = KEYEVENTF_KEYUP;
constexpr DWORD kExtendedUp = KEYEVENTF_KEYUP | KEYEVENTF_EXTENDEDKEY;
const std::vector<Key> kCtrlV = {{VK_CONTROL, 0}, {'V', 0}, {'V', kUp}, {VK_CONTROL, kUp}};
const std::vector<Key> kNeutral = {{0xE8, 0}, {0xE8, kUp}};

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(Paste, RecordLayout) {
  EXPECT_EQ(sizeof(keyboardInput), 40u);
  EXPECT_EQ(sizeof(keyboardInput), sizeof(INPUT));
  const auto records = sys::win::pasteRecords();
  EXPECT_EQ(asSystemInput({records.begin(), records.end()}), kCtrlV);
}

struct SequenceCase {
  const char* name;
  unsigned held;
  std::vector<Key> sent;
};

class PasteSequence : public testing::TestWithParam<SequenceCase> {};

// Held modifiers are released first, each by its own key; a neutral key before releasing
// Alt or Windows keeps the menu bar and the Start menu closed.
TEST_P(PasteSequence, ReleasesThenCtrlV) {
  EXPECT_EQ(asSystemInput(sys::win::pasteSequence(GetParam().held)), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasteSequence,
    testing::Values(
        SequenceCase{"NothingHeld", 0, kCtrlV},
        SequenceCase{"LeftShift", sys::win::HeldLeftShift, std::vector<Key>{{VK_LSHIFT, kUp}} + kCtrlV},
        SequenceCase{"RightShift", sys::win::HeldRightShift, std::vector<Key>{{VK_RSHIFT, kUp}} + kCtrlV},
        SequenceCase{"LeftAlt", sys::win::HeldLeftAlt, kNeutral + std::vector<Key>{{VK_LMENU, kUp}} + kCtrlV},
        SequenceCase{"RightAlt", sys::win::HeldRightAlt,
                     kNeutral + std::vector<Key>{{VK_RMENU, kExtendedUp}} + kCtrlV},
        SequenceCase{"WinAndShift", sys::win::HeldLeftWin | sys::win::HeldRightShift,
                     kNeutral + std::vector<Key>{{VK_RSHIFT, kUp}, {VK_LWIN, kExtendedUp}} + kCtrlV},
        SequenceCase{"RightWin", sys::win::HeldRightWin,
                     kNeutral + std::vector<Key>{{VK_RWIN, kExtendedUp}} + kCtrlV}),
    [](const auto& info) { return std::string(info.param.name); });

// The other chords for windows that take no Ctrl+V: held keys are released as before, and
// the editing block's Insert is an extended key.
TEST(Paste, OtherChords) {
  constexpr DWORD kExtended = KEYEVENTF_EXTENDEDKEY;
  const std::vector<Key> shiftInsert = {
      {VK_SHIFT, 0}, {VK_INSERT, kExtended}, {VK_INSERT, kExtendedUp}, {VK_SHIFT, kUp}};
  EXPECT_EQ(asSystemInput(sys::win::pasteSequence(0, sys::PasteChord::ShiftInsert)), shiftInsert);
  const std::vector<Key> ctrlShiftV = kNeutral + std::vector<Key>{{VK_LMENU, kUp}, {VK_CONTROL, 0}, {VK_SHIFT, 0},
                                                                  {'V', 0}, {'V', kUp}, {VK_SHIFT, kUp},
                                                                  {VK_CONTROL, kUp}};
  EXPECT_EQ(asSystemInput(sys::win::pasteSequence(sys::win::HeldLeftAlt, sys::PasteChord::CtrlShiftV)), ctrlShiftV);
  EXPECT_EQ(sys::pasteChord(), sys::PasteChord::CtrlV);
}

// The held state comes from the keyboard: a Shift still down is seen, and released by the
// paste.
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
  ASSERT_EQ(sys::win::heldModifiers(), unsigned(sys::win::HeldLeftShift));
  EXPECT_EQ(sys::sendPaste(), "");
  EXPECT_FALSE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
  EXPECT_EQ(sys::win::heldModifiers(), 0u);
}
