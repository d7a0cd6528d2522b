// Focus and paste with real windows: the Wine session of these tests runs on Xvfb. Two
// helper processes each show a window with an EDIT control.
#include "support.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The thread owning the window: its active window and focus as that thread last set them.
GUITHREADINFO threadInfo(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info;
}

// The foreground changes at once, but each thread takes part in the switch only when it
// next reads its messages; keys typed before both sides have done so can lose a modifier
// on the way (a lone "v" instead of the paste). So the switch counts as done when the
// window is active with the focus inside it in its own thread, and no other window of the
// test still holds itself active in its thread.
bool isForeground(HWND window, std::initializer_list<HWND> others) {
  return support::waitFor([&] {
    pump();
    if (GetForegroundWindow() != window) return false;
    const GUITHREADINFO info = threadInfo(window);
    if (info.hwndActive != window || !info.hwndFocus) return false;
    if (info.hwndFocus != window && !IsChild(window, info.hwndFocus)) return false;
    for (HWND other : others)
      if (other && other != window && IsWindow(other) && threadInfo(other).hwndActive == other) return false;
    return true;
  });
}

// A control of another process answers WM_GETTEXT; GetWindowText would not ask it.
std::wstring textOf(HWND edit) {
  wchar_t buffer[512];
  const LRESULT n = SendMessageW(edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
  return std::wstring(buffer, std::size_t(n));
}

std::wstring clipboardText() {
  const support::Bytes bytes = support::readRaw(CF_UNICODETEXT);
  std::wstring text(bytes.size() / 2, L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text.substr(0, text.find(L'\0'));
}

// Holds a key down for the test's length; the keyboard belongs to the whole session.
class HeldKey {
public:
  explicit HeldKey(WORD vk) : m_vk(vk) {
    if (m_vk) send(0);
  }
  ~HeldKey() {
    if (m_vk) send(KEYEVENTF_KEYUP);
  }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

private:
  void send(DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = m_vk;
    input.ki.dwFlags = flags | (m_vk == VK_LWIN ? KEYEVENTF_EXTENDEDKEY : 0);
    SendInput(1, &input, sizeof input);
  }
  WORD m_vk;
};

}  // namespace

class Focus : public testing::Test {
protected:
  void SetUp() override {
    const std::wstring child = support::binDir() + L"\\child.exe";
    ASSERT_TRUE(m_a.start(child, L"edit")) << m_a.error();
    ASSERT_TRUE(m_b.start(child, L"edit")) << m_b.error();
    ASSERT_TRUE(support::waitFor([this] { return m_a.window() && m_b.window(); }));
    a = m_a.window();
    b = m_b.window();
  }

  bool isForeground(HWND window) { return ::isForeground(window, {a, b}); }
  bool bringToFront(HWND window) {
    SetForegroundWindow(window);
    return isForeground(window);
  }

  support::Child m_a, m_b;
  HWND a = nullptr, b = nullptr;
};

// The window in front when the panel opened comes back when it closes.
TEST_F(Focus, RestoresTheRememberedWindow) {
  ASSERT_TRUE(bringToFront(a));
  sys::rememberForeground();
  ASSERT_TRUE(bringToFront(b));
  sys::restoreForeground();
  EXPECT_TRUE(isForeground(a));
  // Remembered until the next show: a second restore brings back the same window.
  ASSERT_TRUE(bringToFront(b));
  sys::restoreForeground();
  EXPECT_TRUE(isForeground(a));
}

// Opened from the tray, our own menu is in front: the program before it is the one to
// return to.
TEST_F(Focus, OwnWindowsAreNotRemembered) {
  ASSERT_TRUE(bringToFront(a));
  sys::rememberForeground();
  HWND own = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"own menu", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(bringToFront(own));
  sys::rememberForeground();
  ASSERT_TRUE(bringToFront(b));
  sys::restoreForeground();
  EXPECT_TRUE(isForeground(a));
  DestroyWindow(own);
}

struct HeldCase {
  const char* name;
  WORD held;  // a key the user still holds from the shortcut, 0 for none
};

class Paste : public Focus, public testing::WithParamInterface<HeldCase> {};

// The whole road: text written back, the window restored, Ctrl+V typed; the EDIT control
// ends with exactly the clipboard's text, whatever modifier is still held.
TEST_P(Paste, IntoTheRestoredWindow) {
  ASSERT_EQ(sys::writeClipboard({"pasted line\nsecond \xc3\xa9", {}, {}, {}}), "");
  ASSERT_TRUE(bringToFront(a));
  sys::rememberForeground();
  ASSERT_TRUE(bringToFront(b));
  sys::restoreForeground();
  ASSERT_TRUE(isForeground(a));

  const HWND edit = FindWindowExW(a, nullptr, L"EDIT", nullptr);
  ASSERT_NE(edit, nullptr);
  const std::wstring expected = clipboardText();
  ASSERT_EQ(expected, L"pasted line\r\nsecond \u00e9");
  {
    const HeldKey held(GetParam().held);
    EXPECT_EQ(sys::sendPaste(), "");
    EXPECT_TRUE(support::waitFor([&] { return textOf(edit) == expected; }, 3000))
        << sys::win::narrow(textOf(edit));
  }
  Sleep(100);
  EXPECT_EQ(textOf(edit), expected);
  EXPECT_EQ(textOf(FindWindowExW(b, nullptr, L"EDIT", nullptr)), L"");
}

INSTANTIATE_TEST_SUITE_P(Table, Paste,
                         testing::Values(HeldCase{"NothingHeld", 0}, HeldCase{"ShiftHeld", VK_LSHIFT},
                                         HeldCase{"AltHeld", VK_LMENU}, HeldCase{"RightAltHeld", VK_RMENU},
                                         HeldCase{"WinHeld", VK_LWIN}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window to paste into closed meanwhile: nothing is typed into whatever is in front.
TEST_F(Focus, NoPasteWhenTheWindowIsGone) {
  support::Child gone;
  ASSERT_TRUE(gone.start(support::binDir() + L"\\child.exe", L"edit")) << gone.error();
  ASSERT_TRUE(support::waitFor([&] { return gone.window() != nullptr; }));
  const HWND window = gone.window();
  ASSERT_TRUE(bringToFront(window));
  sys::rememberForeground();
  gone.stop();
  ASSERT_TRUE(support::waitFor([window] { return !IsWindow(window); }));
  ASSERT_TRUE(bringToFront(b));
  EXPECT_EQ(sys::sendPaste(), "the window to paste into no longer exists");
  EXPECT_EQ(textOf(FindWindowExW(b, nullptr, L"EDIT", nullptr)), L"");
}
