#pragma once
// What the shortcut recorder makes of a key press: the combination, when the key is one
// it may record, and the text it writes for it ("Ctrl+Shift+k": the modifiers in the
// order Super, Ctrl, Alt, Shift, then the key's name, a letter in lower case).

#include "core/shortcut.h"

#include <QString>
#include <Qt>
#include <optional>

// The modifiers of an event as Shortcut bits (the Meta key is Super).
unsigned shortcutModifiers(Qt::KeyboardModifiers modifiers);

// The combination for a key press, or none when the recorder ignores it and keeps
// listening: a lone modifier, a key it cannot write, or a combination without Ctrl, Alt
// or Super, which would take the key away from every other program.
std::optional<Shortcut> recordedKey(int key, Qt::KeyboardModifiers modifiers);

// The recorder's text form of a combination; empty for the empty combination.
QString recordedText(const Shortcut& shortcut);
