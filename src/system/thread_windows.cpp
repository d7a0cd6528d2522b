/*
 * Runs a window and its message loop on a new thread; the constructor returns once window creation
 * has succeeded or failed. Work given to call travels to that thread as a pointer in a kCall
 * message, while kQuit, posted by the destructor, destroys the window and ends the loop. Other
 * messages go to the handler, then to DefWindowProcW if it declines them.
 */
#include "system/thread_windows.h"

#include <future>

namespace sys::win {

namespace {
// windowProc takes these two numbers before asking the handler, so a handler's own messages need
// different ones.
constexpr UINT kCall = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;
}  // namespace

MessageThread::MessageThread(const wchar_t* className, Handler onMessage)
    : m_onMessage(std::move(onMessage)) {
  std::promise<HWND> created;
  // Taken before the promise moves into the lambda, since the moved-from promise has no future to
  // give.
  std::future<HWND> window = created.get_future();
  // The thread owns the promise: set_value may still be running when get() returns here.
  m_thread = std::thread([this, className, created = std::move(created)]() mutable {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MessageThread::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    HWND hwnd = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    // Stored before set_value, so windowProc can find its object by the time call is usable.
    if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    created.set_value(hwnd);
    if (!hwnd) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  m_window = window.get();
}

MessageThread::~MessageThread() {
  if (m_window) PostMessageW(m_window, kQuit, 0, 0);
  if (std::this_thread::get_id() == m_thread.get_id())
    m_thread.detach();  // the process is ending from inside a handler
  else if (m_thread.joinable())
    m_thread.join();
}

bool MessageThread::call(const std::function<void(HWND)>& work) {
  if (!m_window) return false;
  if (std::this_thread::get_id() == m_thread.get_id()) {
    work(m_window);
    return true;
  }
  // Blocks until windowProc has run the work, which keeps the caller's function alive behind the
  // pointer.
  SendMessageW(m_window, kCall, 0, reinterpret_cast<LPARAM>(&work));
  return true;
}

LRESULT CALLBACK MessageThread::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MessageThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kCall:
      (*reinterpret_cast<const std::function<void(HWND)>*>(lParam))(window);
      return 0;
    case kQuit:
      DestroyWindow(window);  // the handler sees WM_DESTROY and lets go of what it holds
      PostQuitMessage(0);
      return 0;
    default:
      if (self->m_onMessage && self->m_onMessage(window, message, wParam, lParam)) return 0;
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace sys::win
