#pragma once
// COM for the Win32 units: an owning interface pointer, and COM set up for the calling
// thread when it has none yet.

#include <windows.h>

#include <objbase.h>

namespace sys::win {

template <class T>
class Com {
public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (m_p) m_p->Release();
  }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }
  T** out() { return &m_p; }
  void** outVoid() { return reinterpret_cast<void**>(&m_p); }

private:
  T* m_p = nullptr;
};

// A thread that already has COM (the toolkit's UI thread) keeps its apartment.
class ComScope {
public:
  ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }

private:
  HRESULT m_result;
};

}  // namespace sys::win
