// The user's settings that keep the tray's messages off the screen, set for real in the
// prefix's registry one at a time.
#include "system/system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: while the value is in force, notificationsBlocked() must answer with
// exactly this reason. The name becomes the suffix of the test's name, so it has to be unique and
// free of spaces.
struct SwitchCase {
  const char* name;
  const wchar_t* key;  // under HKEY_CURRENT_USER
  const wchar_t* value;
  DWORD data;
  const char* reason;  // empty: the messages show
};

// Sets one value for the test's length and puts back what was there before.
class ScopedValue {
public:
  // The old data is read before the new is written, since the destructor can only put back what
  // was saved here.
  ScopedValue(const wchar_t* key, const wchar_t* value, DWORD data) : m_key(key), m_value(value) {
    DWORD size = sizeof m_old;
    m_had = RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_DWORD, nullptr, &m_old, &size) ==
            ERROR_SUCCESS;
    m_set = RegSetKeyValueW(HKEY_CURRENT_USER, key, value, REG_DWORD, &data, sizeof data) == ERROR_SUCCESS;
  }
  // A value that was absent is deleted, not written back as m_old's 0: for ToastEnabled a leftover
  // 0 would itself block the messages and fail the next case's first check.
  ~ScopedValue() {
    if (m_had)
      RegSetKeyValueW(HKEY_CURRENT_USER, m_key, m_value, REG_DWORD, &m_old, sizeof m_old);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, m_key, m_value);
  }
  bool set() const { return m_set; }

private:
  // Only the pointers are kept, so both strings must outlive the object; the table's literals and
  // constants do.
  const wchar_t* m_key;
  const wchar_t* m_value;
  DWORD m_old = 0;
  bool m_had = false;
  bool m_set = false;
};

constexpr wchar_t kPush[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications";
constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kPolicy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

}  // namespace

class NotificationSwitches : public testing::TestWithParam<SwitchCase> {};

// The first check needs an account where nothing blocks the messages yet. The inner block ends
// before the last check so that the old state is back by then, which also shows that the answer
// follows the registry and isn't remembered.
TEST_P(NotificationSwitches, TellWhyMessagesDoNotShow) {
  ASSERT_EQ(sys::notificationsBlocked(), "");
  {
    const ScopedValue value(GetParam().key, GetParam().value, GetParam().data);
    ASSERT_TRUE(value.set());
    EXPECT_EQ(sys::notificationsBlocked(), GetParam().reason);
  }
  EXPECT_EQ(sys::notificationsBlocked(), "");
}

// The first two values block at 0 and the policy blocks at 1. Each value is tried with both, so
// its mere presence can't pass for a block.
INSTANTIATE_TEST_SUITE_P(Table, NotificationSwitches,
                         testing::Values(SwitchCase{"AllOff", kPush, L"ToastEnabled", 0,
                                                    "notifications are turned off in the system's settings"},
                                         SwitchCase{"AllOn", kPush, L"ToastEnabled", 1, ""},
                                         SwitchCase{"BalloonsOff", kAdvanced, L"EnableBalloonTips", 0,
                                                    "the tray's notification messages are turned off"},
                                         SwitchCase{"BalloonsOn", kAdvanced, L"EnableBalloonTips", 1, ""},
                                         SwitchCase{"PolicyOff", kPolicy, L"TaskbarNoNotification", 1,
                                                    "a policy turns the tray's notification messages off"},
                                         SwitchCase{"PolicyUnset", kPolicy, L"TaskbarNoNotification", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });
