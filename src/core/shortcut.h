#pragma once
// The text form of a global shortcut ("Ctrl+Alt+V"): parsing, validation and the normal
// form under which two spellings of the same combination compare equal.

#include "core/error.h"

#include <QString>
#include <QStringList>

struct Shortcut {
  // The same bits as sys::Modifier, so the app hands them over unchanged.
  enum Modifier : unsigned { Ctrl = 1, Alt = 2, Shift = 4, Super = 8 };

  unsigned modifiers = 0;
  // The key's canonical name: one upper-case character ("V", "-"), "F1".."F24",
  // "Num0".."Num9", or a named key ("Plus", "Space", "PageUp", "Escape", ...).
  QString key;

  // Super, Ctrl, Alt, Shift, then the key, joined by "+".
  QString normalForm() const;

  bool operator==(const Shortcut&) const = default;
};

// The names of the modifier bits, in the order every text form of a combination writes
// them: Super, Ctrl, Alt, Shift.
QStringList modifierNames(unsigned modifiers);

// Parses a shortcut text. Modifier words and key names are matched without regard to
// case; spaces around each part are ignored.
Result<Shortcut> parseShortcut(const QString& text);
