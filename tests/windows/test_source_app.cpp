#include "support.h"
#include "system/file_name.h"
#include "system/system.h"
#include "system/text_windows.h"

#include <gtest/gtest.h>

namespace {

bool samePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

// The clipboard's owner window leads to the owning process and to its executable, wherever
// that lives: here a folder and a file name with spaces and letters beyond ASCII.
TEST(SourceApp, OwnerProcessAndPath) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring dir = std::wstring(temp) + L"vellum box \u00e9\u00fc \u6587";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring exe = dir + L"\\copy from \u00f6.exe";
  ASSERT_TRUE(CopyFileW((support::binDir() + L"\\child.exe").c_str(), exe.c_str(), FALSE));

  {
    support::Child child;
    ASSERT_TRUE(child.start(exe, L"own")) << child.error();
    const sys::WindowHandle owner = sys::clipboardOwnerWindow();
    ASSERT_NE(owner, 0u);
    const sys::ProcessId pid = sys::processOf(owner);
    EXPECT_EQ(pid, child.pid());
    EXPECT_NE(pid, sys::currentProcess());
    const std::string path = sys::processPath(pid);
    EXPECT_TRUE(samePath(sys::win::widen(path), exe)) << path;
    EXPECT_EQ(sys::fileNameStem(path), sys::win::narrow(std::wstring(L"copy from \u00f6")));
  }
  DeleteFileW(exe.c_str());
  RemoveDirectoryW(dir.c_str());
}

TEST(SourceApp, NothingFound) {
  EXPECT_EQ(sys::processOf(0), 0u);
  EXPECT_EQ(sys::processPath(0), "");
  EXPECT_EQ(sys::fileDescription(""), "");
  EXPECT_EQ(sys::processPath(sys::currentProcess()), sys::win::narrow(support::ownPath()));
}

// The version resource's description, trimmed; without one, the file name up to its last dot.
TEST(SourceApp, DescriptionOrFileName) {
  const std::string child = sys::win::narrow(support::binDir() + L"\\child.exe");
  EXPECT_EQ(sys::fileDescription(child), "Vellumbox Test Child");

  const std::string plain = sys::win::narrow(support::binDir() + L"\\plain.tool.exe");
  ASSERT_NE(GetFileAttributesW(sys::win::widen(plain).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(sys::fileDescription(plain), "");
  EXPECT_EQ(sys::fileNameStem(plain), "plain.tool");
}

TEST(SourceApp, FileNameStem) {
  EXPECT_EQ(sys::fileNameStem("C:\\Program Files\\app.v2\\tool"), "tool");
  EXPECT_EQ(sys::fileNameStem("C:/apps/my.app.exe"), "my.app");
  EXPECT_EQ(sys::fileNameStem("notepad.exe"), "notepad");
}
