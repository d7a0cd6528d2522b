// The helper process of the tests. Usage: child MODE READY_EVENT QUIT_EVENT
//   own      owns the clipboard with a text on it
//   exclude  the same, with the format that asks monitors to leave the content alone
//   hotkey   holds the system-wide shortcut Ctrl+Alt+B
//   edit     shows a window with a multi-line EDIT control that has the focus; Ctrl+V
//            with Shift, Alt or Windows also held types a note of that instead of
//            pasting, as programs with a "paste special" on those combinations do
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

WNDPROC g_editProc = nullptr;
HWND g_edit = nullptr;

LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool ctrlV = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == 'V' &&
                     (GetKeyState(VK_CONTROL) & 0x8000);
  if (ctrlV) {
    std::wstring other;
    if (GetKeyState(VK_SHIFT) & 0x8000) other += L"Shift+";
    if (GetKeyState(VK_MENU) & 0x8000) other += L"Alt+";
    if ((GetKeyState(VK_LWIN) | GetKeyState(VK_RWIN)) & 0x8000) other += L"Win+";
    if (!other.empty()) {
      const std::wstring note = L"[" + other + L"Ctrl+V]";
      SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(note.c_str()));
      return 0;
    }
  }
  return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS && g_edit) {
    SetFocus(g_edit);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool showEdit() {
  WNDCLASSW frame{};
  frame.lpfnWndProc = frameProc;
  frame.hInstance = GetModuleHandleW(nullptr);
  frame.lpszClassName = L"VellumboxTestFrame";
  RegisterClassW(&frame);
  HWND window = CreateWindowExW(0, frame.lpszClassName, L"test edit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
                                20, 400, 300, nullptr, nullptr, frame.hInstance, nullptr);
  if (!window) return false;
  g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 380,
                           260, window, nullptr, frame.hInstance, nullptr);
  if (!g_edit) return false;
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editProc)));
  SetFocus(g_edit);
  return true;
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
  else if (mode == L"edit")
    ok = showEdit();
  else if (mode == L"mutex")  // held until this process ends, never released
    ok = WaitForSingleObject(CreateMutexW(nullptr, FALSE, L"Local\\VellumboxTestInstance"), 0) == WAIT_OBJECT_0;
  if (!ok) return 1;
  SetEvent(ready);

  // Keep serving messages: other processes' clipboard calls send some to the owner.
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &quit, FALSE, 60000, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}
