/*
 * Checks the open-at-login setting against the current user's registry: the tests switch it
 * through sys::setOpenAtLogin, then compare what sys::openAtLogin reports with the values read by
 * raw registry calls. Two values under the same name decide the answer, the command line in the
 * Run key and the enabled or disabled record in the StartupApproved key. The helpers read both and
 * plant the second as Explorer would. The registry outlives the process, so each test ends by
 * switching the setting off.
 */
#include "system/system.h"
#include "system/text_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The helpers repeat this id as a wide literal for the value name; change them together.
const std::string kAppId = "vellumbox-test";
const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// With no buffer or size passed, the call only tells whether a value of any type exists.
bool hasValue(const wchar_t* key) {
  return RegGetValueW(HKEY_CURRENT_USER, key, L"vellumbox-test", RRF_RT_ANY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// Empty when the value is missing, is not a string or does not fit the buffer.
std::wstring runValue() {
  wchar_t buffer[1024];
  // In bytes, not characters: 2048 for the 1024 wide characters.
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kRun, L"vellumbox-test", RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return {};
  return buffer;
}

// Explorer's record of the user's choice in Task Manager: 2 enabled, 3 disabled.
void setApproved(std::vector<BYTE> bytes) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kApproved, L"vellumbox-test", REG_BINARY, bytes.data(),
                            DWORD(bytes.size())),
            ERROR_SUCCESS);
}

}  // namespace

TEST(Login, RunValueLifecycle) {
  const std::string exe = sys::win::narrow(std::wstring(L"C:\\Program Files\\Vellum \u00fc\\vellumbox.exe"));
  // Start from "off", whatever an earlier aborted run left behind.
  ASSERT_EQ(sys::setOpenAtLogin(kAppId, exe, false), "");
  EXPECT_FALSE(sys::openAtLogin(kAppId, exe));

  ASSERT_EQ(sys::setOpenAtLogin(kAppId, exe, true), "");
  EXPECT_EQ(runValue(), L"\"C:\\Program Files\\Vellum \u00fc\\vellumbox.exe\" --opened-at-login");
  EXPECT_TRUE(sys::openAtLogin(kAppId, exe));
  EXPECT_TRUE(sys::openAtLogin(
      kAppId, sys::win::narrow(std::wstring(L"c:\\PROGRAM FILES\\VELLUM \u00dc\\VELLUMBOX.EXE"))));
  EXPECT_FALSE(sys::openAtLogin(kAppId, "C:\\Elsewhere\\vellumbox.exe"));

  setApproved({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(sys::openAtLogin(kAppId, exe));
  setApproved({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(sys::openAtLogin(kAppId, exe));
  // An empty record does not count as disabled.
  setApproved({});
  EXPECT_TRUE(sys::openAtLogin(kAppId, exe));

  // Turning it on again overrides an earlier "disabled".
  setApproved({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(sys::setOpenAtLogin(kAppId, exe, true), "");
  EXPECT_FALSE(hasValue(kApproved));
  EXPECT_TRUE(sys::openAtLogin(kAppId, exe));

  // Plant a record again, so that switching off has both values to remove.
  setApproved({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(sys::setOpenAtLogin(kAppId, exe, false), "");
  EXPECT_FALSE(hasValue(kRun));
  EXPECT_FALSE(hasValue(kApproved));
  EXPECT_FALSE(sys::openAtLogin(kAppId, exe));
}

// The toolkit hands the program's path over with forward slashes: the value written is the
// native path, and a value another tool wrote either way names the same program.
TEST(Login, RunValueIsNativePath) {
  struct Row {
    const wchar_t* written;  // by another tool; nullptr: by setOpenAtLogin
    const char* exe;
    const wchar_t* expected;  // the value read back
    bool on;
  };
  const Row rows[] = {
      {nullptr, "C:/Program Files/Vellumbox/vellumbox.exe",
       L"\"C:\\Program Files\\Vellumbox\\vellumbox.exe\" --opened-at-login", true},
      {L"\"C:\\Program Files\\Vellumbox\\vellumbox.exe\" --opened-at-login", "C:/Program Files/Vellumbox/vellumbox.exe",
       nullptr, true},
      {L"\"C:/Program Files/Vellumbox/vellumbox.exe\" --opened-at-login", "C:\\Program Files\\Vellumbox\\vellumbox.exe",
       nullptr, true},
      {L"\"C:\\Program Files\\Vellumbox\\vellumbox.exe\"", "C:/Program Files/Vellumbox/vellumbox.exe", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exe);
    if (row.written) {
      const std::wstring value = row.written;
      // The size is in bytes and includes the terminating null.
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRun, L"vellumbox-test", REG_SZ, value.c_str(),
                                DWORD((value.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    } else {
      ASSERT_EQ(sys::setOpenAtLogin(kAppId, row.exe, true), "");
    }
    if (row.expected) {
      EXPECT_EQ(runValue(), row.expected);
    }
    EXPECT_EQ(sys::openAtLogin(kAppId, row.exe), row.on);
    // Clears the Run value so the next row starts without one.
    ASSERT_EQ(sys::setOpenAtLogin(kAppId, row.exe, false), "");
  }
}
