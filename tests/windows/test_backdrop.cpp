#include "system/system.h"

#include <windows.h>

#include <gtest/gtest.h>

// Wine accepts every backdrop attribute and draws nothing behind the window: the panel
// must then paint its own background, so the backdrop does not count as applied. (On a
// Windows without the backdrop the attribute call itself fails, which Wine cannot show.)
TEST(Backdrop, NotAppliedWhereTheSystemDrawsNone) {
  ASSERT_NE(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"), nullptr)
      << "this case describes Wine";
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"backdrop", WS_POPUP, 0, 0, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(sys::applyBackdrop(sys::WindowHandle(window)));
  DestroyWindow(window);
}
