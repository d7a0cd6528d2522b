#pragma once
// A thread of its own with a message-only window and a message loop. Work that needs a
// window which always answers (the clipboard's owner, the target of hotkey messages) runs
// there, whatever the calling thread is doing.

#include <windows.h>

#include <functional>
#include <thread>

namespace sys::win {

class MessageThread {
public:
  // Messages other than the thread's own go to onMessage first; it returns true when it
  // handled one. It runs on the thread.
  using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

  MessageThread(const wchar_t* className, Handler onMessage);
  ~MessageThread();
  MessageThread(const MessageThread&) = delete;
  MessageThread& operator=(const MessageThread&) = delete;

  // Runs work on the thread with its window and waits for it; false when the window could
  // not be created.
  bool call(const std::function<void(HWND)>& work);

private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Handler m_onMessage;
  std::thread m_thread;
  HWND m_window = nullptr;
};

}  // namespace sys::win
