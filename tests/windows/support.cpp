#include "support.h"

#include "system/system_windows_text.h"

#include <vector>

namespace support {

std::wstring ownPath() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  return std::wstring(buffer.data(), n);
}

std::wstring binDir() {
  const std::wstring path = ownPath();
  return path.substr(0, path.find_last_of(L"\\/"));
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs);
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(10);
  }
  return true;
}

bool Child::start(const std::wstring& exe, const std::wstring& mode) {
  static int counter = 0;
  const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  const std::wstring readyName = L"Local\\vellumbox-test-ready-" + tag;
  const std::wstring quitName = L"Local\\vellumbox-test-quit-" + tag;
  m_ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
  m_quit = CreateEventW(nullptr, TRUE, FALSE, quitName.c_str());
  std::wstring commandLine = L"\"" + exe + L"\" " + mode + L" " + readyName + L" " + quitName;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &m_process)) {
    m_error = "CreateProcessW: " + sys::win::systemMessage(GetLastError());
    return false;
  }
  const HANDLE waits[] = {m_ready, m_process.hProcess};
  const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 30000);
  if (woken == WAIT_OBJECT_0) return true;
  m_error =
      woken == WAIT_OBJECT_0 + 1 ? "the helper ended before it was ready" : "the helper never got ready";
  return false;
}

Child::~Child() {
  if (m_quit) SetEvent(m_quit);
  if (m_process.hProcess) {
    if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0)
      TerminateProcess(m_process.hProcess, 1);
    CloseHandle(m_process.hProcess);
    CloseHandle(m_process.hThread);
  }
  if (m_ready) CloseHandle(m_ready);
  if (m_quit) CloseHandle(m_quit);
}

}  // namespace support
