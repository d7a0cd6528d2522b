#include "support.h"
#include "system/system.h"

#include <gtest/gtest.h>

// Another process marks its copy with the exclusion format; emptying the clipboard
// removes the mark with the content.
TEST(Clipboard, ExclusionFormatOfAnotherProcess) {
  support::Child child;
  ASSERT_TRUE(child.start(support::binDir() + L"\\child.exe", L"exclude")) << child.error();
  EXPECT_TRUE(sys::clipboardExcluded());

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(sys::clipboardExcluded());
}

// An ordinary copy carries no mark.
TEST(Clipboard, OrdinaryCopyIsNotExcluded) {
  support::Child child;
  ASSERT_TRUE(child.start(support::binDir() + L"\\child.exe", L"own")) << child.error();
  EXPECT_FALSE(sys::clipboardExcluded());
}
