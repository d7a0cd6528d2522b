// Whether the user's settings keep the tray icon's messages off the screen. The system
// accepts such a message without a word either way, so these settings are the only way
// to know: all notifications turned off, or balloon messages turned off by the user's
// setting or policy.
#include "system/system.h"

#include <windows.h>

namespace sys {

namespace {

struct Switch {
  const wchar_t* key;  // under HKEY_CURRENT_USER
  const wchar_t* value;
  DWORD offWhen;  // the value that turns the messages off
  const char* reason;
};

constexpr Switch kSwitches[] = {
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", L"ToastEnabled", 0,
     "notifications are turned off in the system's settings"},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", L"EnableBalloonTips", 0,
     "the tray's notification messages are turned off"},
    {L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", L"TaskbarNoNotification", 1,
     "a policy turns the tray's notification messages off"},
};

}  // namespace

std::string notificationsBlocked() {
  for (const Switch& s : kSwitches) {
    DWORD data = 0, size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, s.key, s.value, RRF_RT_REG_DWORD, nullptr, &data, &size) ==
            ERROR_SUCCESS &&
        data == s.offWhen)
      return s.reason;
  }
  return {};
}

}  // namespace sys
