// Single instance on Windows: a named mutex in the session's namespace, owned by the
// thread that takes it (the program's main thread, which lives as long as the process).
#include "system/system.h"
#include "system/text_windows.h"

#include <windows.h>

#include <mutex>
#include <set>

namespace sys {

MutexState takeSessionMutex(const std::string& name, std::string* error) {
  // A mutex is re-entrant for its owning thread: a second take in this process must not
  // look like a second instance of its own.
  static std::mutex guard;
  static std::set<std::string> taken;
  const std::lock_guard lock(guard);
  if (taken.count(name)) return MutexState::Held;

  const std::wstring full = L"Local\\" + win::widen(name);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, full.c_str());
  if (!mutex) {
    *error = win::systemMessage(GetLastError());
    return MutexState::Failed;
  }
  // Abandoned: its holder ended without releasing it, which makes it this process's now.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    taken.insert(name);
    return MutexState::Taken;  // the handle stays open until the process ends
  }
  CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) return MutexState::Held;
  *error = win::systemMessage(GetLastError());
  return MutexState::Failed;
}

ProcessId pipeServerProcess(std::intptr_t pipe) {
  ULONG pid = 0;
  return GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(pipe), &pid) ? pid : 0;
}

}  // namespace sys
