#pragma once
// Which keystroke pastes in which window, by the window's class: the terminal emulators
// that take Ctrl+V as a literal character. Extend the table when a terminal turns up that
// it misses; a class it does not list gets Ctrl+V.

#include "system/system.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace sys {

struct ChordForClass {
  std::string_view windowClass;  // compared without regard to letter case
  PasteChord chord;
};

// X11 names: the instance or class of WM_CLASS. Shift+Insert pastes in each of these
// (from PRIMARY in xterm, urxvt, st, Alacritty, kitty and WezTerm; from the clipboard in
// the VTE terminals and Konsole), so a terminal only needs its own chord here when it
// lacks that binding.
inline constexpr ChordForClass kTerminalChords[] = {
    {"xterm", PasteChord::ShiftInsert},
    {"uxterm", PasteChord::ShiftInsert},
    {"urxvt", PasteChord::ShiftInsert},
    {"rxvt", PasteChord::ShiftInsert},
    {"st", PasteChord::ShiftInsert},
    {"st-256color", PasteChord::ShiftInsert},
    {"stterm", PasteChord::ShiftInsert},
    {"alacritty", PasteChord::ShiftInsert},
    {"kitty", PasteChord::ShiftInsert},
    {"org.wezfurlong.wezterm", PasteChord::ShiftInsert},
    {"konsole", PasteChord::ShiftInsert},
    {"yakuake", PasteChord::ShiftInsert},
    {"qterminal", PasteChord::ShiftInsert},
    // VTE-based
    {"gnome-terminal", PasteChord::ShiftInsert},
    {"gnome-terminal-server", PasteChord::ShiftInsert},
    {"org.gnome.console", PasteChord::ShiftInsert},
    {"kgx", PasteChord::ShiftInsert},
    {"xfce4-terminal", PasteChord::ShiftInsert},
    {"lxterminal", PasteChord::ShiftInsert},
    {"mate-terminal", PasteChord::ShiftInsert},
    {"tilix", PasteChord::ShiftInsert},
    {"terminator", PasteChord::ShiftInsert},
    {"guake", PasteChord::ShiftInsert},
    {"sakura", PasteChord::ShiftInsert},
    {"terminology", PasteChord::ShiftInsert},
    {"x-terminal-emulator", PasteChord::ShiftInsert},
};

inline bool sameClass(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

inline PasteChord pasteChordForClass(std::string_view windowClass) {
  for (const ChordForClass& entry : kTerminalChords)
    if (sameClass(entry.windowClass, windowClass)) return entry.chord;
  return PasteChord::CtrlV;
}

// WM_CLASS holds two names, instance then class, each ending in NUL; either may match.
inline PasteChord pasteChordForWmClass(std::string_view wmClass) {
  while (!wmClass.empty()) {
    const std::size_t end = std::min(wmClass.find('\0'), wmClass.size());
    const PasteChord chord = pasteChordForClass(wmClass.substr(0, end));
    if (chord != PasteChord::CtrlV) return chord;
    wmClass.remove_prefix(std::min(end + 1, wmClass.size()));
  }
  return PasteChord::CtrlV;
}

}  // namespace sys
