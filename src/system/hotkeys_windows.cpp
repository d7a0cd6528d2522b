// Global shortcuts: RegisterHotKey on a message-only window owned by a thread of its own,
// so presses arrive whatever the UI thread is doing. Registration requests run on that
// thread, which alone touches the table of shortcuts.
#include "system/key_name.h"
#include "system/system.h"
#include "system/text_windows.h"
#include "system/thread_windows.h"

#include <windows.h>

#include <map>

namespace sys {

namespace {

constexpr UINT kErrorHotkeyAlreadyRegistered = 1409;
// RegisterHotKey takes application ids up to 0xBFFF.
constexpr int kLastId = 0xBFFF;

struct Entry {
  UINT modifiers;
  UINT vk;
  std::function<void()> onPress;
};

constexpr NamedKeyCode<UINT> kNamedVirtualKeys[] = {
    {NamedKey::Plus, VK_OEM_PLUS},
    {NamedKey::Space, VK_SPACE},
    {NamedKey::Tab, VK_TAB},
    {NamedKey::CapsLock, VK_CAPITAL},
    {NamedKey::NumLock, VK_NUMLOCK},
    {NamedKey::ScrollLock, VK_SCROLL},
    {NamedKey::Backspace, VK_BACK},
    {NamedKey::Delete, VK_DELETE},
    {NamedKey::Insert, VK_INSERT},
    {NamedKey::Enter, VK_RETURN},
    {NamedKey::Up, VK_UP},
    {NamedKey::Down, VK_DOWN},
    {NamedKey::Left, VK_LEFT},
    {NamedKey::Right, VK_RIGHT},
    {NamedKey::Home, VK_HOME},
    {NamedKey::End, VK_END},
    {NamedKey::PageUp, VK_PRIOR},
    {NamedKey::PageDown, VK_NEXT},
    {NamedKey::Escape, VK_ESCAPE},
    {NamedKey::VolumeUp, VK_VOLUME_UP},
    {NamedKey::VolumeDown, VK_VOLUME_DOWN},
    {NamedKey::VolumeMute, VK_VOLUME_MUTE},
    {NamedKey::MediaNextTrack, VK_MEDIA_NEXT_TRACK},
    {NamedKey::MediaPreviousTrack, VK_MEDIA_PREV_TRACK},
    {NamedKey::MediaStop, VK_MEDIA_STOP},
    {NamedKey::MediaPlayPause, VK_MEDIA_PLAY_PAUSE},
    {NamedKey::PrintScreen, VK_SNAPSHOT},
    {NamedKey::NumDec, VK_DECIMAL},
    {NamedKey::NumAdd, VK_ADD},
    {NamedKey::NumSub, VK_SUBTRACT},
    {NamedKey::NumMult, VK_MULTIPLY},
    {NamedKey::NumDiv, VK_DIVIDE},
};
static_assert(coversNamedKeys(kNamedVirtualKeys));

// A key as the system registers it: the virtual-key code and the modifiers the keyboard
// layout needs to type it; vk 0 with an error when it cannot be registered.
struct SystemKey {
  UINT vk = 0;
  UINT modifiers = 0;
  std::string error;
};

SystemKey characterKey(const std::string& name, wchar_t c) {
  if (c >= L'a' && c <= L'z') return {UINT(c - L'a' + 'A'), 0, {}};
  if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return {UINT(c), 0, {}};
  // A letter beyond ASCII arrives in upper case: the key is the one typing it unshifted.
  if (IsCharAlphaW(c)) CharLowerBuffW(&c, 1);
  // Punctuation sits on different keys in different layouts: ask the current one.
  const SHORT scan = VkKeyScanW(c);
  if (scan == -1 || LOBYTE(scan) == 0xff) return {0, 0, "the key \"" + name + "\" has no virtual-key code"};
  const BYTE shiftState = HIBYTE(scan);
  // Ctrl, Alt (AltGr) or a language key: a hotkey of that key alone would be another key.
  if (shiftState & ~1u)
    return {0, 0, "the key \"" + name + "\" needs AltGr or another modifier on this keyboard layout"};
  return {LOBYTE(scan), shiftState & 1u ? UINT(MOD_SHIFT) : 0u, {}};
}

SystemKey systemKey(const std::string& name) {
  const std::wstring wide = win::widen(name);
  if (wide.size() == 1) return characterKey(name, wide[0]);
  const KeyName key = parseKeyName(name);
  switch (key.kind) {
    case KeyName::Function:
      return {VK_F1 + UINT(key.number - 1), 0, {}};
    case KeyName::Numpad:
      return {VK_NUMPAD0 + UINT(key.number), 0, {}};
    case KeyName::Named:
      return {kNamedVirtualKeys[std::size_t(key.named)].code, 0, {}};
    case KeyName::Character:  // beyond one UTF-16 unit: no virtual key types it
    case KeyName::Unknown:
      break;
  }
  return {0, 0, "the key \"" + name + "\" has no virtual-key code"};
}

UINT systemModifiers(unsigned modifiers) {
  UINT out = 0;
  if (modifiers & ModCtrl) out |= MOD_CONTROL;
  if (modifiers & ModAlt) out |= MOD_ALT;
  if (modifiers & ModShift) out |= MOD_SHIFT;
  if (modifiers & ModSuper) out |= MOD_WIN;
  return out;
}

class Hotkeys {
public:
  Hotkeys()
      : m_thread(L"VellumboxHotkeys",
                 [this](HWND w, UINT m, WPARAM wp, LPARAM) { return onMessage(w, m, wp); }) {}

  std::string add(const KeyCombo& combo, std::function<void()> onPress) {
    const SystemKey key = systemKey(combo.key);
    if (!key.vk) return key.error;
    const UINT modifiers = systemModifiers(combo.modifiers) | key.modifiers;
    const std::string name = displayName(combo);
    std::string error;
    const bool ran = m_thread.call([&](HWND window) {
      for (const auto& [id, entry] : m_entries)
        if (entry.modifiers == modifiers && entry.vk == key.vk) {
          error = "the shortcut " + name + " is already registered";
          return;
        }
      const int id = freeId();
      if (!id) {
        error = "could not register " + name + ": too many shortcuts";
        return;
      }
      // MOD_NOREPEAT: a held combination is one press, not a stream of them.
      if (!RegisterHotKey(window, id, modifiers | MOD_NOREPEAT, key.vk)) {
        const DWORD code = GetLastError();
        error = code == kErrorHotkeyAlreadyRegistered
                    ? "the shortcut " + name + " is already registered"
                    : "could not register " + name + ": " + win::systemMessage(code);
        return;
      }
      m_entries[id] = Entry{modifiers, key.vk, std::move(onPress)};
    });
    if (!ran) return "could not create the shortcut window";
    return error;
  }

  void remove(const KeyCombo& combo) {
    const SystemKey key = systemKey(combo.key);
    if (!key.vk) return;
    const UINT modifiers = systemModifiers(combo.modifiers) | key.modifiers;
    m_thread.call([&](HWND window) {
      for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.modifiers == modifiers && it->second.vk == key.vk) {
          UnregisterHotKey(window, it->first);
          m_entries.erase(it);
          return;
        }
    });
  }

private:
  bool onMessage(HWND window, UINT message, WPARAM wParam) {
    if (message == WM_HOTKEY) {
      press(int(wParam));
      return true;
    }
    if (message == WM_DESTROY) {
      for (const auto& [id, entry] : m_entries) UnregisterHotKey(window, id);
      m_entries.clear();
    }
    return false;
  }

  // The lowest id not in use, so ids of removed shortcuts come back; 0 when all are taken.
  int freeId() const {
    int id = 1;
    for (const auto& [used, entry] : m_entries) {
      if (used != id) break;
      ++id;
    }
    return id <= kLastId ? id : 0;
  }

  void press(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return;
    // A copy: the callback may unregister its own shortcut.
    const std::function<void()> onPress = it->second.onPress;
    if (onPress) onPress();
  }

  std::map<int, Entry> m_entries;  // only touched on the thread; declared first, destroyed last
  win::MessageThread m_thread;
};

Hotkeys& hotkeys() {
  static Hotkeys instance;
  return instance;
}

}  // namespace

std::string registerHotkey(const KeyCombo& combo, std::function<void()> onPress) {
  return hotkeys().add(combo, std::move(onPress));
}

void unregisterHotkey(const KeyCombo& combo) {
  hotkeys().remove(combo);
}

}  // namespace sys
