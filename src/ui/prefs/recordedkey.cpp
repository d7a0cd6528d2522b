/*
 * Turns a toolkit key press into a Shortcut the recorder can store, and a Shortcut into its text.
 * recordedKey maps the modifiers to Shortcut bits, refuses a press without Ctrl, Alt or Super, and
 * then asks keyName for the key's name, where an empty name means the key cannot be written. The
 * functions keep no state, so they may be called in any order.
 */
#include "ui/prefs/recordedkey.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, const char*>, 15> kNamedKeys{{
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Escape, "Escape"},
    {Qt::Key_Backspace, "Backspace"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backtab, "Tab"},  // Shift+Tab arrives as its own key
    {Qt::Key_Space, "Space"},
    {Qt::Key_Delete, "Delete"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_End, "End"},
    {Qt::Key_PageUp, "PageUp"},
    {Qt::Key_PageDown, "PageDown"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Down, "Down"},
}};

// With Shift held the toolkit reports the shifted character; these are the keys under
// them on the common layouts, so Ctrl+Shift+1 is recorded as such rather than ignored.
constexpr std::array<std::pair<char, char>, 15> kShifted{{
    {'!', '1'},
    {'@', '2'},
    {'#', '3'},
    {'$', '4'},
    {'%', '5'},
    {'^', '6'},
    {'&', '7'},
    {'*', '8'},
    {'(', '9'},
    {')', '0'},
    {'_', '-'},
    {'+', '='},
    {'<', ','},
    {'>', '.'},
    {'?', '/'},
}};

QString keyName(int key, Qt::KeyboardModifiers modifiers) {
  // Named keys are matched before the keypad test, so an arrow or Home from the number pad is
  // recorded like the ordinary one.
  for (const auto& [code, name] : kNamedKeys)
    if (key == code) return QString::fromLatin1(name);
  // Key_F5 - Key_F1 + 1 gives 5, hence "F5"; F13 and above fall through to no name.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
  // The number pad's digits and signs are other keys than the ones they look like.
  if (modifiers & Qt::KeypadModifier) return {};
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(char16_t(key));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QChar(char16_t(key));
  switch (key) {
    case Qt::Key_Minus:
    case Qt::Key_Equal:
    case Qt::Key_Comma:
    case Qt::Key_Period:
    case Qt::Key_Slash:
      return QChar(char16_t(key));
    default:
      break;
  }
  // Ctrl+Shift+1 arrives as '!' and gives "1" here, while '!' without Shift gives no name.
  if (modifiers & Qt::ShiftModifier)
    for (const auto& [shifted, base] : kShifted)
      if (key == shifted) return QChar(char16_t(base));
  return {};
}

}  // namespace

unsigned shortcutModifiers(Qt::KeyboardModifiers modifiers) {
  unsigned bits = 0;
  if (modifiers & Qt::ControlModifier) bits |= Shortcut::Ctrl;
  if (modifiers & Qt::AltModifier) bits |= Shortcut::Alt;
  if (modifiers & Qt::ShiftModifier) bits |= Shortcut::Shift;
  if (modifiers & Qt::MetaModifier) bits |= Shortcut::Super;
  return bits;
}

std::optional<Shortcut> recordedKey(int key, Qt::KeyboardModifiers modifiers) {
  const unsigned bits = shortcutModifiers(modifiers);
  // Shift is left out of the test, so Shift+A is refused while Ctrl+Shift+A passes.
  if (!(bits & (Shortcut::Ctrl | Shortcut::Alt | Shortcut::Super))) return std::nullopt;
  const QString name = keyName(key, modifiers);
  if (name.isEmpty()) return std::nullopt;
  return Shortcut{bits, name};
}

QString recordedText(const Shortcut& shortcut) {
  if (shortcut.key.isEmpty()) return {};
  const QString& key = shortcut.key;
  // keyName gives letters in upper case, so "K" becomes "k" here; longer names such as "Enter"
  // keep their case.
  return Shortcut{shortcut.modifiers, key.size() == 1 && key[0].isLetter() ? key.toLower() : key}.normalForm();
}
