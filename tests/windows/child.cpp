// The helper process of the tests. Usage: child MODE READY_EVENT QUIT_EVENT
//   own      owns the clipboard with a text on it
//   exclude  the same, with the format that asks monitors to leave the content alone
//   hotkey   holds the system-wide shortcut Ctrl+Alt+B
// Signals READY_EVENT once set up, then serves its messages until QUIT_EVENT is set.
#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string>

namespace {

bool putOnClipboard(HWND owner, bool excluded) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  const wchar_t text[] = L"copied by the helper";
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(memory), text, sizeof text);
  GlobalUnlock(memory);
  bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (excluded) {
    const UINT format = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    HGLOBAL marker = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memset(GlobalLock(marker), 0, 4);
    GlobalUnlock(marker);
    ok = ok && SetClipboardData(format, marker) != nullptr;
  }
  CloseClipboard();
  return ok;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 4) return 1;
  const std::wstring mode = argv[1];
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
  HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
  if (!ready || !quit) return 1;

  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return 1;
  bool ok = false;
  if (mode == L"own" || mode == L"exclude")
    ok = putOnClipboard(window, mode == L"exclude");
  else if (mode == L"hotkey")
    ok = RegisterHotKey(window, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'B') != FALSE;
  if (!ok) return 1;
  SetEvent(ready);

  // Keep serving messages: other processes' clipboard calls send some to the owner.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &quit, FALSE, 60000, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return 0;
}
