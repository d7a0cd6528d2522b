#pragma once
// The key of a shortcut as its text form names it, read alike on every platform; each
// platform's shortcut code turns what it names into its own key codes.

#include "system/system.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace sys {

// The keys the text form knows by a name of their own, in the order of their names below.
enum class NamedKey {
  Plus,
  Space,
  Tab,
  CapsLock,
  NumLock,
  ScrollLock,
  Backspace,
  Delete,
  Insert,
  Enter,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Escape,
  VolumeUp,
  VolumeDown,
  VolumeMute,
  MediaNextTrack,
  MediaPreviousTrack,
  MediaStop,
  MediaPlayPause,
  PrintScreen,
  NumDec,
  NumAdd,
  NumSub,
  NumMult,
  NumDiv
};

inline constexpr const char* kNamedKeyNames[] = {"Plus",
                                                 "Space",
                                                 "Tab",
                                                 "CapsLock",
                                                 "NumLock",
                                                 "ScrollLock",
                                                 "Backspace",
                                                 "Delete",
                                                 "Insert",
                                                 "Enter",
                                                 "Up",
                                                 "Down",
                                                 "Left",
                                                 "Right",
                                                 "Home",
                                                 "End",
                                                 "PageUp",
                                                 "PageDown",
                                                 "Escape",
                                                 "VolumeUp",
                                                 "VolumeDown",
                                                 "VolumeMute",
                                                 "MediaNextTrack",
                                                 "MediaPreviousTrack",
                                                 "MediaStop",
                                                 "MediaPlayPause",
                                                 "PrintScreen",
                                                 "NumDec",
                                                 "NumAdd",
                                                 "NumSub",
                                                 "NumMult",
                                                 "NumDiv"};
static_assert(std::size(kNamedKeyNames) == std::size_t(NamedKey::NumDiv) + 1);

// One row of a platform's table of named keys.
template <class Code>
struct NamedKeyCode {
  NamedKey key;
  Code code;
};

// Whether a platform's table has a row for every named key, in their order, so that a
// named key's row is at its index.
template <class Code, std::size_t N>
constexpr bool coversNamedKeys(const NamedKeyCode<Code> (&table)[N]) {
  if (N != std::size(kNamedKeyNames)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (table[i].key != NamedKey(i)) return false;
  return true;
}

struct KeyName {
  enum Kind { Unknown, Character, Function, Numpad, Named };
  Kind kind = Unknown;
  char32_t character = 0;  // Character: its one code point
  int number = 0;          // Function: 1 to 24 (F1 to F24); Numpad: 0 to 9 (Num0 to Num9)
  NamedKey named{};        // Named
};

namespace keyname {

// The one code point of a UTF-8 text, or 0 when it holds another number of them.
inline char32_t singleCodePoint(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  if (n == 1 && p[0] < 0x80) return p[0];
  if (n == 2 && (p[0] & 0xe0) == 0xc0) return char32_t(p[0] & 0x1f) << 6 | (p[1] & 0x3f);
  if (n == 3 && (p[0] & 0xf0) == 0xe0)
    return char32_t(p[0] & 0x0f) << 12 | char32_t(p[1] & 0x3f) << 6 | (p[2] & 0x3f);
  if (n == 4 && (p[0] & 0xf8) == 0xf0)
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3f) << 12 | char32_t(p[2] & 0x3f) << 6 |
           (p[3] & 0x3f);
  return 0;
}

// "F7" -> 7 for prefix "F"; -1 when the name is not the prefix and a number.
inline int numberAfter(const std::string& name, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (name.size() <= n || name.compare(0, n, prefix) != 0) return -1;
  int value = 0;
  for (std::size_t i = n; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || value > 100) return -1;
    value = value * 10 + (name[i] - '0');
  }
  return value;
}

}  // namespace keyname

// What a key name names: one character, a function key, a number-pad digit or a named key.
inline KeyName parseKeyName(const std::string& name) {
  if (const char32_t c = keyname::singleCodePoint(name)) return {KeyName::Character, c, 0, {}};
  if (const int f = keyname::numberAfter(name, "F"); f >= 1 && f <= 24) return {KeyName::Function, 0, f, {}};
  if (const int d = keyname::numberAfter(name, "Num"); d >= 0 && d <= 9) return {KeyName::Numpad, 0, d, {}};
  for (std::size_t i = 0; i < std::size(kNamedKeyNames); ++i)
    if (name == kNamedKeyNames[i]) return {KeyName::Named, 0, 0, NamedKey(i)};
  return {};
}

// A combination as messages name it: its modifiers, Super first, then the key.
inline std::string displayName(const KeyCombo& combo) {
  std::string out;
  if (combo.modifiers & ModSuper) out += "Super+";
  if (combo.modifiers & ModCtrl) out += "Ctrl+";
  if (combo.modifiers & ModAlt) out += "Alt+";
  if (combo.modifiers & ModShift) out += "Shift+";
  return out + combo.key;
}

}  // namespace sys
