// Open at login: a value under the user's Run key launching the quoted executable with
// the start-at-login flag. Explorer records a user's "disable" under StartupApproved; both
// changes delete that record so the user's latest choice is the one that counts.
#include "system/system.h"
#include "system/text_windows.h"

#include <windows.h>

#include <vector>

namespace sys {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// Marks a launch made by the login entry.
constexpr wchar_t kLoginFlag[] = L"--opened-at-login";

// The path as Windows writes it: the toolkit hands over forward slashes, which the shell
// accepts but Task Manager and other tools show as an odd path.
std::wstring nativePath(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring command(const std::string& exePath) {
  return L"\"" + nativePath(win::widen(exePath)) + L"\" " + kLoginFlag;
}

// The value's bytes; false when it is missing or unreadable.
bool readValue(const wchar_t* key, const std::wstring& name, DWORD* type, std::vector<BYTE>* data) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, type, nullptr, &size) !=
      ERROR_SUCCESS)
    return false;
  data->assign(size, 0);
  if (size == 0) return true;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, type, data->data(),
                   &size) != ERROR_SUCCESS)
    return false;
  data->resize(size);
  return true;
}

bool equalIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

LONG deleteValue(const wchar_t* key, const std::wstring& name) {
  const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

bool openAtLogin(const std::string& appId, const std::string& exePath) {
  const std::wstring name = win::widen(appId);
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!readValue(kRunKey, name, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  const auto* text = reinterpret_cast<const wchar_t*>(data.data());
  const std::wstring value(text, wcsnlen(text, data.size() / sizeof(wchar_t)));
  // Another tool (or an older version) may have written the same path with forward slashes.
  if (!equalIgnoringCase(nativePath(value), command(exePath))) return false;

  // Explorer's record: the lowest bit of the first byte set means disabled by the user.
  std::vector<BYTE> approved;
  if (readValue(kApprovedKey, name, &type, &approved) && !approved.empty() && (approved[0] & 1)) return false;
  return true;
}

std::string setOpenAtLogin(const std::string& appId, const std::string& exePath, bool on) {
  const std::wstring name = win::widen(appId);
  LONG status = ERROR_SUCCESS;
  if (on) {
    const std::wstring value = command(exePath);
    status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, value.c_str(),
                             DWORD((value.size() + 1) * sizeof(wchar_t)));
  } else {
    status = deleteValue(kRunKey, name);
  }
  if (status != ERROR_SUCCESS) return win::systemMessage(DWORD(status));
  status = deleteValue(kApprovedKey, name);
  if (status != ERROR_SUCCESS) return win::systemMessage(DWORD(status));
  return {};
}

}  // namespace sys
