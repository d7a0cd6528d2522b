#pragma once
// Helpers shared by the Win32 tests: where the helper executables are, a helper process
// to talk to, and waiting on a condition instead of sleeping.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace support {

// The full path of the running test executable, and the folder holding it and the helpers.
std::wstring ownPath();
std::wstring binDir();

// Polls until the condition holds or the time is up; returns the condition's last value.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Puts these formats on the clipboard with raw Win32 calls, in this order, as another
// program would; the owner is a window on a thread of its own that keeps answering.
using Bytes = std::vector<std::uint8_t>;
bool putClipboard(const std::vector<std::pair<UINT, Bytes>>& formats);
UINT registered(const wchar_t* name);
// A 2 x 1 RGBA PNG: pink (240, 52, 95), then fully transparent.
const Bytes& testPng();
Bytes bytesOf(const std::string& text);     // without a trailing NUL
Bytes wideBytes(const std::wstring& text);  // with the trailing NUL
// PNG bytes decoded by WIC into straight BGRA, top row first; empty when they do not decode.
struct Decoded {
  UINT width = 0;
  UINT height = 0;
  Bytes bgra;
  // Blue, green, red, alpha of one pixel.
  std::vector<int> at(UINT x, UINT y) const;
};
Decoded decodePng(const Bytes& png);

// A format's bytes as the clipboard hands them out; empty when it is not there.
Bytes readRaw(UINT format);

// A helper process (child.exe or a copy of it) running one mode. It sets up what the mode
// asks for, signals a named event and keeps running until the object goes away.
class Child {
public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  // Starts the executable and waits until it is ready; false with error() set otherwise.
  bool start(const std::wstring& exe, const std::wstring& mode);
  DWORD pid() const { return m_process.dwProcessId; }
  // The helper's visible top-level window, 0 when it has none.
  HWND window() const;
  // Asks the helper to end and waits for it.
  void stop();
  const std::string& error() const { return m_error; }

private:
  PROCESS_INFORMATION m_process{};
  HANDLE m_ready = nullptr;
  HANDLE m_quit = nullptr;
  std::string m_error;
};

}  // namespace support
