// Global shortcuts: RegisterHotKey on a message-only window owned by a thread of its own,
// so presses arrive whatever the UI thread is doing. Registration requests are sent to
// that window and run on its thread, which alone touches the table of shortcuts.
#include "system/system.h"
#include "system/system_windows_text.h"

#include <windows.h>

#include <cstring>
#include <future>
#include <map>
#include <thread>

namespace sys {

namespace {

// Turns a KeyCombo into a virtual-key code and MOD_ flags, packs them into a Request on the
// caller's stack and passes its address to the window through HotkeyThread::send, which returns
// once add or remove has run. The answer comes back in the same Request, where an empty error
// means success. A press takes the other path: WM_HOTKEY carries an id, press looks it up in
// m_entries, and the stored callback runs on the hotkey thread. That thread starts on the first
// use of hotkeys() and is stopped when the static instance is destroyed.
constexpr UINT kRegister = WM_APP + 1;
constexpr UINT kUnregister = WM_APP + 2;
constexpr UINT kQuit = WM_APP + 3;
constexpr UINT kErrorHotkeyAlreadyRegistered = 1409;

// Shared by two threads without a lock: the caller fills it, blocks in send while the window's
// thread reads it and writes error, and looks at error only afterwards.
struct Request {
  UINT modifiers = 0;
  UINT vk = 0;
  std::string name;
  std::function<void()> onPress;
  std::string error;
};

// The modifiers are kept as systemModifiers gave them, without MOD_NOREPEAT, so add and remove can
// compare them directly with those of a new request.
struct Entry {
  UINT modifiers;
  UINT vk;
  std::function<void()> onPress;
};

struct NamedKey {
  const char* name;
  UINT vk;
};

// Names are matched exactly, case included. Those that begin with "Num" get this far because
// numberAfter rejects a name with anything but digits after the prefix.
constexpr NamedKey kNamedKeys[] = {
    {"Plus", VK_OEM_PLUS},
    {"Space", VK_SPACE},
    {"Tab", VK_TAB},
    {"CapsLock", VK_CAPITAL},
    {"NumLock", VK_NUMLOCK},
    {"ScrollLock", VK_SCROLL},
    {"Backspace", VK_BACK},
    {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},
    {"Enter", VK_RETURN},
    {"Up", VK_UP},
    {"Down", VK_DOWN},
    {"Left", VK_LEFT},
    {"Right", VK_RIGHT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Escape", VK_ESCAPE},
    {"VolumeUp", VK_VOLUME_UP},
    {"VolumeDown", VK_VOLUME_DOWN},
    {"VolumeMute", VK_VOLUME_MUTE},
    {"MediaNextTrack", VK_MEDIA_NEXT_TRACK},
    {"MediaPreviousTrack", VK_MEDIA_PREV_TRACK},
    {"MediaStop", VK_MEDIA_STOP},
    {"MediaPlayPause", VK_MEDIA_PLAY_PAUSE},
    {"PrintScreen", VK_SNAPSHOT},
    {"NumDec", VK_DECIMAL},
    {"NumAdd", VK_ADD},
    {"NumSub", VK_SUBTRACT},
    {"NumMult", VK_MULTIPLY},
    {"NumDiv", VK_DIVIDE},
};

// "F7" -> 7 for prefix "F"; -1 when the name is not the prefix and a number.
int numberAfter(const std::string& name, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (name.size() <= n || name.compare(0, n, prefix) != 0) return -1;
  int value = 0;
  for (std::size_t i = n; i < name.size(); ++i) {
    // The bound prevents overflow: value is at most 100 when another digit is added, so no result
    // exceeds 1009. The callers check the range they need.
    if (name[i] < '0' || name[i] > '9' || value > 100) return -1;
    value = value * 10 + (name[i] - '0');
  }
  return value;
}

// The virtual-key code of a key name; 0 when the key has none.
UINT virtualKey(const std::string& name) {
  // Length is judged in UTF-16 units, since an accented letter takes several bytes in UTF-8 but is
  // still one key.
  const std::wstring wide = win::widen(name);
  if (wide.size() == 1) {
    const wchar_t c = wide[0];
    // Letter keys have the codes of the capital letters, so "a" and "A" both give 0x41.
    if (c >= L'a' && c <= L'z') return UINT(c - L'a' + 'A');
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return UINT(c);
    // Punctuation sits on different keys in different layouts: ask the current one.
    const SHORT scan = VkKeyScanW(c);
    if (scan == -1 || LOBYTE(scan) == 0xff) return 0;
    return LOBYTE(scan);
  }
  // "F7" gives VK_F1 + 6 and "Num5" below gives VK_NUMPAD0 + 5. "F25" and "Num12" are out of
  // range, match nothing in the table either and end as 0.
  if (const int f = numberAfter(name, "F"); f >= 1 && f <= 24) return VK_F1 + UINT(f - 1);
  if (const int d = numberAfter(name, "Num"); d >= 0 && d <= 9) return VK_NUMPAD0 + UINT(d);
  for (const NamedKey& key : kNamedKeys)
    if (name == key.name) return key.vk;
  return 0;
}

UINT systemModifiers(unsigned modifiers) {
  UINT out = 0;
  if (modifiers & ModCtrl) out |= MOD_CONTROL;
  if (modifiers & ModAlt) out |= MOD_ALT;
  if (modifiers & ModShift) out |= MOD_SHIFT;
  if (modifiers & ModSuper) out |= MOD_WIN;
  return out;
}

std::string displayName(const KeyCombo& combo) {
  std::string out;
  if (combo.modifiers & ModSuper) out += "Super+";
  if (combo.modifiers & ModCtrl) out += "Ctrl+";
  if (combo.modifiers & ModAlt) out += "Alt+";
  if (combo.modifiers & ModShift) out += "Shift+";
  return out + combo.key;
}

class HotkeyThread {
public:
  HotkeyThread() {
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    m_thread = std::thread([this, &created] { run(created); });
    // Waits until the thread has tried to create its window, so m_window is settled before the
    // first send; null means that creation failed.
    m_window = window.get();
  }

  ~HotkeyThread() {
    if (m_window) PostMessageW(m_window, kQuit, 0, 0);
    // A thread cannot wait for its own end, so the join is only for destruction from another
    // thread.
    if (std::this_thread::get_id() == m_thread.get_id())
      m_thread.detach();  // the process is ending from inside a callback
    else if (m_thread.joinable())
      m_thread.join();
  }

  // Runs the request on the window's thread and waits for it.
  bool send(UINT message, Request& request) {
    if (!m_window) return false;
    // SendMessageW returns only after windowProc has handled the message, so the caller's request
    // outlives its use. From inside a callback, already on that thread, it calls windowProc
    // directly, which lets a callback register or unregister shortcuts. A long callback holds up
    // requests from other threads.
    SendMessageW(m_window, message, 0, reinterpret_cast<LPARAM>(&request));
    return true;
  }

private:
  void run(std::promise<HWND>& created) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HotkeyThread::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VellumboxHotkeys";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    // Must come before set_value: once the constructor has the window a request can arrive, and
    // without this pointer windowProc would hand it to DefWindowProcW, leaving error empty as if
    // it had succeeded.
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    created.set_value(window);
    if (!window) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HotkeyThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case kRegister:
        self->add(window, *reinterpret_cast<Request*>(lParam));
        return 0;
      case kUnregister:
        self->remove(window, *reinterpret_cast<Request*>(lParam));
        return 0;
      case WM_HOTKEY:
        self->press(int(wParam));
        return 0;
      case kQuit:
        // Done here and not in the destructor because UnregisterHotKey, DestroyWindow and
        // PostQuitMessage all act for the calling thread, which has to be the one that owns the
        // window.
        for (const auto& [id, entry] : self->m_entries) UnregisterHotKey(window, id);
        self->m_entries.clear();
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  void add(HWND window, Request& request) {
    // A duplicate leaves the first callback in place; the new one is dropped with its request.
    for (const auto& [id, entry] : m_entries)
      if (entry.modifiers == request.modifiers && entry.vk == request.vk) {
        request.error = "the shortcut " + request.name + " is already registered";
        return;
      }
    // Used up even if registration then fails, and not handed out again, so a WM_HOTKEY still
    // queued for a removed shortcut finds no entry in press instead of reaching a newer one.
    const int id = m_nextId++;
    // MOD_NOREPEAT: a held combination is one press, not a stream of them.
    if (!RegisterHotKey(window, id, request.modifiers | MOD_NOREPEAT, request.vk)) {
      // Read at once, before building the message can make another system call that replaces it.
      const DWORD code = GetLastError();
      request.error = code == kErrorHotkeyAlreadyRegistered
                          ? "the shortcut " + request.name + " is already registered"
                          : "could not register " + request.name + ": " + win::systemMessage(code);
      return;
    }
    m_entries[id] = Entry{request.modifiers, request.vk, std::move(request.onPress)};
  }

  void remove(HWND window, const Request& request) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->second.modifiers == request.modifiers && it->second.vk == request.vk) {
        UnregisterHotKey(window, it->first);
        m_entries.erase(it);
        return;
      }
  }

  void press(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    // A copy: the callback may unregister its own shortcut.
    const std::function<void()> onPress = it->second.onPress;
    if (onPress) onPress();
  }

  std::thread m_thread;
  HWND m_window = nullptr;
  std::map<int, Entry> m_entries;  // only touched on m_thread
  int m_nextId = 1;
};

HotkeyThread& hotkeys() {
  static HotkeyThread instance;
  return instance;
}

}  // namespace

std::string registerHotkey(const KeyCombo& combo, std::function<void()> onPress) {
  Request request;
  request.name = displayName(combo);
  request.vk = virtualKey(combo.key);
  // Returning before hotkeys() means that an unknown key does not start the thread.
  if (request.vk == 0) return "the key \"" + combo.key + "\" has no virtual-key code";
  request.modifiers = systemModifiers(combo.modifiers);
  request.onPress = std::move(onPress);
  if (!hotkeys().send(kRegister, request)) return "could not create the shortcut window";
  return request.error;
}

// Key and flags are derived by the same steps as in registerHotkey, which is how remove finds the
// entry without an id. A combination that is not in the table is ignored.
void unregisterHotkey(const KeyCombo& combo) {
  Request request;
  request.vk = virtualKey(combo.key);
  if (request.vk == 0) return;
  request.modifiers = systemModifiers(combo.modifiers);
  hotkeys().send(kUnregister, request);
}

}  // namespace sys
