// The Win32 side of the seam: source application, foreground rights and the panel's
// backdrop. The clipboard, hotkeys, focus and input, login and icons live in their own units.
#include "system/system.h"
#include "system/text_windows.h"

#include <windows.h>

#include <dwmapi.h>

#include <cstring>
#include <vector>

namespace sys {

namespace {

// Not yet in this toolchain's dwmapi.h.
constexpr DWORD kWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kSystemBackdropType = 38;      // DWMWA_SYSTEMBACKDROP_TYPE
constexpr int kCornerRound = 2;                // DWMWCP_ROUND
constexpr int kBackdropTransientWindow = 3;    // DWMSBT_TRANSIENTWINDOW (acrylic)
constexpr DWORD kFirstBackdropBuild = 22621;   // Windows 11 22H2

constexpr DWORD kLimitedQuery = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
constexpr DWORD kPathUnits = 32768;      // the longest path the system can report

HWND toHwnd(WindowHandle window) {
  return reinterpret_cast<HWND>(window);
}
WindowHandle fromHwnd(HWND window) {
  return reinterpret_cast<WindowHandle>(window);
}

bool isSpace(wchar_t c) {
  return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::wstring trimmed(std::wstring text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Whether the system draws a backdrop behind a window that asks for one. A successful
// attribute call proves nothing (Wine accepts it and draws nothing, leaving the desktop to
// show through): only Windows 11 22H2 and later (build 22621) has it, and only while
// desktop composition runs. The build comes from ntdll, which no compatibility shim
// rewrites; Wine is known by its own export there.
bool backdropOffered() {
  static const bool offered = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || GetProcAddress(ntdll, "wine_get_version")) return false;
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = reinterpret_cast<GetVersion>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!getVersion || getVersion(&version) != 0) return false;
    if (version.dwMajorVersion < 10 || version.dwBuildNumber < kFirstBackdropBuild) return false;
    BOOL composition = FALSE;
    return SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition;
  }();
  return offered;
}

}  // namespace

WindowHandle clipboardOwnerWindow() {
  return fromHwnd(GetClipboardOwner());
}

WindowHandle foregroundWindow() {
  return fromHwnd(GetForegroundWindow());
}

ProcessId processOf(WindowHandle window) {
  if (!window) return 0;
  DWORD pid = 0;
  GetWindowThreadProcessId(toHwnd(window), &pid);
  return pid;
}

ProcessId currentProcess() {
  return GetCurrentProcessId();
}

std::string processPath(ProcessId pid) {
  HANDLE process = OpenProcess(kLimitedQuery, FALSE, DWORD(pid));
  if (!process) return {};
  std::vector<wchar_t> buffer(kPathUnits);
  DWORD size = kPathUnits;
  const BOOL ok = QueryFullProcessImageNameW(process, 0, buffer.data(), &size);
  CloseHandle(process);
  if (!ok) return {};
  return win::narrow(buffer.data(), size);
}

std::string fileDescription(const std::string& path) {
  const std::wstring file = win::widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};

  void* translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation, &length) || length < 4)
    return {};
  DWORD first = 0;
  std::memcpy(&first, translation, sizeof first);
  wchar_t query[64];
  swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", unsigned(LOWORD(first)),
           unsigned(HIWORD(first)));

  void* value = nullptr;
  if (!VerQueryValueW(data.data(), query, &value, &length) || length == 0) return {};
  const auto* text = static_cast<const wchar_t*>(value);
  return win::narrow(trimmed(std::wstring(text, wcsnlen(text, length))));
}

void preloadFonts() {}

bool allowForeground(ProcessId pid) {
  return AllowSetForegroundWindow(DWORD(pid)) != FALSE;
}

void skipTaskbarAndPager(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  if (!(style & WS_EX_TOOLWINDOW)) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (style | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
}

bool applyBackdrop(WindowHandle window) {
  if (!backdropOffered()) return false;
  HWND hwnd = toHwnd(window);
  // The backdrop shows only through a frame that covers the whole client area.
  const MARGINS whole{-1, -1, -1, -1};
  DwmExtendFrameIntoClientArea(hwnd, &whole);
  const int corners = kCornerRound;
  DwmSetWindowAttribute(hwnd, kWindowCornerPreference, &corners, sizeof corners);
  const int backdrop = kBackdropTransientWindow;
  if (SUCCEEDED(DwmSetWindowAttribute(hwnd, kSystemBackdropType, &backdrop, sizeof backdrop))) return true;
  const MARGINS none{0, 0, 0, 0};
  DwmExtendFrameIntoClientArea(hwnd, &none);
  return false;
}

}  // namespace sys
