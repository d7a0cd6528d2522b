// The Win32 program the end-to-end tests of the whole program drive under Wine, one mode
// per run, reporting on its standard output line by line (UTF-8):
//   copy KIND     puts one kind of copy on the clipboard as another program would (text,
//                 html, png, dibv5, files, marked), says "ready" and keeps owning it until
//                 its standard input closes
//   edit TITLE    a window with an EDIT control: "ready HWND", then "text T" on every change,
//                 "focus" whenever the control takes the keyboard and "key VK [ctrl] [alt]"
//                 for each key pressed in it
//   windows       the visible top-level windows, one "HWND PID X Y W H EXSTYLE CLASS\tTITLE"
//                 line each, then "foreground HWND"
//   activate HWND brings a window to the foreground
#include "support.h"
#include "system/text_windows.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using support::Bytes;

void say(const std::string& line) {
  const std::string out = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written, nullptr);
}

std::string hex(std::uintptr_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

// "HTML Format" around a fragment, its offsets counted in bytes.
Bytes htmlFormat(const std::string& fragment) {
  const std::string before = "<html><body><!--StartFragment-->", after = "<!--EndFragment--></body></html>";
  const char* header = "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\n"
                       "EndFragment:%010zu\r\n";
  const std::size_t headerSize = std::size_t(std::snprintf(nullptr, 0, header, 0ul, 0ul, 0ul, 0ul));
  const std::size_t start = headerSize + before.size(), end = start + fragment.size();
  std::vector<char> text(headerSize + 1);
  std::snprintf(text.data(), text.size(), header, headerSize, end + after.size(), start, end);
  Bytes out = support::bytesOf(std::string(text.data(), headerSize) + before + fragment + after);
  out.push_back(0);
  return out;
}

// A 2 x 2 version 5 bitmap with alpha, bottom row first: red, green over blue, half-clear white.
Bytes dibv5() {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = 2;
  h.bV5Height = 2;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00ff0000;
  h.bV5GreenMask = 0x0000ff00;
  h.bV5BlueMask = 0x000000ff;
  h.bV5AlphaMask = 0xff000000;
  h.bV5CSType = 0x73524742;  // LCS_sRGB
  const std::uint32_t pixels[4] = {0xff0000ff, 0x80ffffff, 0xffff0000, 0xff00ff00};
  Bytes out(sizeof h + sizeof pixels);
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, pixels, sizeof pixels);
  return out;
}

Bytes fileDrop(const std::vector<std::wstring>& paths) {
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  Bytes out(sizeof header);
  std::memcpy(out.data(), &header, sizeof header);
  for (const std::wstring& path : paths) {
    const Bytes wide = support::wideBytes(path);
    out.insert(out.end(), wide.begin(), wide.end());
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool copy(const std::wstring& kind) {
  using support::registered;
  using support::wideBytes;
  if (kind == L"text")
    return support::putClipboard({{CF_UNICODETEXT, wideBytes(L"Gr\u00fc\u00dfe aus Win32 \u2603 \U0001F600")}});
  if (kind == L"html")
    return support::putClipboard({{CF_UNICODETEXT, wideBytes(L"bold words")},
                                  {registered(L"HTML Format"), htmlFormat("<b>bold</b> words")}});
  if (kind == L"png") return support::putClipboard({{registered(L"PNG"), support::testPng()}});
  if (kind == L"dibv5") return support::putClipboard({{CF_DIBV5, dibv5()}});
  if (kind == L"files")
    return support::putClipboard({{CF_HDROP, fileDrop({L"C:\\windows\\win.ini", L"C:\\windows\\system.ini"})}});
  if (kind == L"marked")
    return support::putClipboard({{CF_UNICODETEXT, wideBytes(L"a password")},
                                  {registered(L"ExcludeClipboardContentFromMonitorProcessing"), Bytes{0}}});
  return false;
}

HWND g_edit = nullptr;

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFOCUS && g_edit) {
    SetFocus(g_edit);
    return 0;
  }
  if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == g_edit) {
    if (HIWORD(wParam) == EN_SETFOCUS) say("focus");
    if (HIWORD(wParam) == EN_CHANGE) {
      std::vector<wchar_t> text(size_t(GetWindowTextLengthW(g_edit)) + 1);
      GetWindowTextW(g_edit, text.data(), int(text.size()));
      say("text " + sys::win::narrow(std::wstring(text.data())));
    }
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND showEdit(const std::wstring& title) {
  WNDCLASSW frame{};
  frame.lpfnWndProc = frameProc;
  frame.hInstance = GetModuleHandleW(nullptr);
  frame.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  frame.lpszClassName = L"VellumboxE2eEdit";
  RegisterClassW(&frame);
  HWND window = CreateWindowExW(0, frame.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 80,
                                480, 320, nullptr, nullptr, frame.hInstance, nullptr);
  if (!window) return nullptr;
  g_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 4, 4, 450,
                           260, window, nullptr, frame.hInstance, nullptr);
  if (!g_edit) return nullptr;
  SetForegroundWindow(window);
  SetFocus(g_edit);
  return window;
}

BOOL CALLBACK listWindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  RECT r{};
  GetWindowRect(window, &r);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[256] = L"", title[512] = L"";
  GetClassNameW(window, name, 256);
  GetWindowTextW(window, title, 512);
  say(hex(reinterpret_cast<std::uintptr_t>(window)) + " " + std::to_string(pid) + " " + std::to_string(r.left) + " " +
      std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + " " +
      hex(std::uintptr_t(GetWindowLongW(window, GWL_EXSTYLE))) + " " + sys::win::narrow(std::wstring(name)) + "\t" +
      sys::win::narrow(std::wstring(title)));
  return TRUE;
}

// Ends the message loop when the test closes this helper's standard input.
void quitOnEndOfInput(DWORD thread) {
  std::thread([thread] {
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
  }).detach();
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) return 1;
  const std::wstring mode = argv[1];
  const std::wstring arg = argc > 2 ? argv[2] : L"";
  if (mode == L"windows") {
    EnumWindows(listWindow, 0);
    say("foreground " + hex(reinterpret_cast<std::uintptr_t>(GetForegroundWindow())));
    return 0;
  }
  if (mode == L"activate") {
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(wcstoull(arg.c_str(), nullptr, 16)));
    return SetForegroundWindow(window) ? 0 : 1;
  }
  if (mode == L"copy") {
    if (!copy(arg)) return 1;
    say("ready");
  } else if (mode == L"edit") {
    HWND window = showEdit(arg);
    if (!window) return 1;
    say("ready " + hex(reinterpret_cast<std::uintptr_t>(window)));
  } else {
    return 1;
  }
  quitOnEndOfInput(GetCurrentThreadId());
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.hwnd == g_edit)
      say("key " + std::to_string(msg.wParam) + (GetKeyState(VK_CONTROL) < 0 ? " ctrl" : "") +
          (GetKeyState(VK_MENU) < 0 ? " alt" : ""));
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
