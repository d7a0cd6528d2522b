#pragma once
// Helpers shared by the Win32 tests: where the helper executables are, a helper process
// to talk to, and waiting on a condition instead of sleeping.

#include <windows.h>

#include <functional>
#include <string>

namespace support {

// The full path of the running test executable, and the folder holding it and the helpers.
std::wstring ownPath();
std::wstring binDir();

// Polls until the condition holds or the time is up; returns the condition's last value.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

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
  const std::string& error() const { return m_error; }

private:
  PROCESS_INFORMATION m_process{};
  HANDLE m_ready = nullptr;
  HANDLE m_quit = nullptr;
  std::string m_error;
};

}  // namespace support
