/*
 * Turns shortcut text into modifier bits plus a canonical key name, and back into one normal form.
 * parseShortcut splits the text at "+", takes the last part as the key and looks up the others as
 * modifiers, while keyName settles the key's spelling. Since normalForm writes modifiers in a
 * fixed order, "shift+control+v" and "Ctrl+Shift+V" both end as "Ctrl+Shift+V".
 */
#include "core/shortcut.h"

#include "core/quote.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

struct Word {
  const char* text;
  unsigned modifier;
};

// Spellings must be lower case, since a part is lowered before it is compared. Several share a
// bit: "cmd" is Super, but "cmdorctrl" is Ctrl.
constexpr std::array<Word, 13> kModifierWords{{
    {"ctrl", Shortcut::Ctrl},
    {"control", Shortcut::Ctrl},
    {"alt", Shortcut::Alt},
    {"altgr", Shortcut::Alt},
    {"option", Shortcut::Alt},
    {"shift", Shortcut::Shift},
    {"super", Shortcut::Super},
    {"meta", Shortcut::Super},
    {"cmd", Shortcut::Super},
    {"win", Shortcut::Super},
    {"command", Shortcut::Super},
    {"cmdorctrl", Shortcut::Ctrl},
    {"commandorcontrol", Shortcut::Ctrl},
}};

// Accepted spellings of the named keys, each with its canonical name.
constexpr std::array<std::pair<const char*, const char*>, 37> kKeyNames{{
    {"plus", "Plus"},
    {"space", "Space"},
    {"tab", "Tab"},
    {"capslock", "CapsLock"},
    {"numlock", "NumLock"},
    {"scrolllock", "ScrollLock"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"ins", "Insert"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"volumeup", "VolumeUp"},
    {"volumedown", "VolumeDown"},
    {"volumemute", "VolumeMute"},
    {"medianexttrack", "MediaNextTrack"},
    {"mediaprevioustrack", "MediaPreviousTrack"},
    {"mediastop", "MediaStop"},
    {"mediaplaypause", "MediaPlayPause"},
    {"printscreen", "PrintScreen"},
    {"numdec", "NumDec"},
    {"numadd", "NumAdd"},
    {"numsub", "NumSub"},
    {"nummult", "NumMult"},
    {"numdiv", "NumDiv"},
    {"+", "Plus"},
}};

Error accelError(const QString& what) {
  return Error(QStringLiteral("accelerator: ") + what);
}

// "F1".."F24" and "Num0".."Num9": the prefix, then a number without leading zeros.
bool numbered(const QString& lower, QLatin1StringView prefix, int low, int high, int* n) {
  // Names such as "numlock" and "numadd" also start with a prefix; they fail at the first
  // non-digit, and keyName goes on to the table.
  if (!lower.startsWith(prefix)) return false;
  const QString digits = lower.mid(prefix.size());
  // "num0" passes as a single digit, while "f01" is refused, so each key has one numbered
  // spelling.
  if (digits.isEmpty() || (digits.size() > 1 && digits[0] == u'0')) return false;
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return false;
  *n = digits.toInt();
  return *n >= low && *n <= high;
}

// The canonical name of a key part, or a null string when it names no key.
QString keyName(const QString& part) {
  // Counted in code points, so a character that takes two UTF-16 units still counts as one. "+" is
  // kept out of this branch to become "Plus" through the table: it is the separator, and a bare
  // one would blur the normal form.
  const QList<uint> points = part.toUcs4();
  if (points.size() == 1 && part != QStringLiteral("+")) {
    const char32_t upper = QChar::toUpper(points[0]);
    return QString::fromUcs4(&upper, 1);
  }
  const QString lower = part.toLower();
  int n = 0;
  if (numbered(lower, QLatin1StringView("f"), 1, 24, &n)) return QStringLiteral("F%1").arg(n);
  if (numbered(lower, QLatin1StringView("num"), 0, 9, &n)) return QStringLiteral("Num%1").arg(n);
  for (const auto& [spelling, canonical] : kKeyNames)
    if (lower == QLatin1StringView(spelling)) return QString::fromLatin1(canonical);
  // The null string is the failure signal that parseShortcut tests with isNull().
  return {};
}

}  // namespace

QStringList modifierNames(unsigned modifiers) {
  QStringList names;
  if (modifiers & Shortcut::Super) names << QStringLiteral("Super");
  if (modifiers & Shortcut::Ctrl) names << QStringLiteral("Ctrl");
  if (modifiers & Shortcut::Alt) names << QStringLiteral("Alt");
  if (modifiers & Shortcut::Shift) names << QStringLiteral("Shift");
  return names;
}

// Without modifiers this is the key alone, such as "F5".
QString Shortcut::normalForm() const {
  return (modifierNames(modifiers) << key).join(u'+');
}

Result<Shortcut> parseShortcut(const QString& text) {
  if (text.trimmed().isEmpty()) return accelError(QStringLiteral("empty accelerator"));

  QStringList parts = text.split(u'+');
  for (QString& part : parts) part = part.trimmed();
  // "Ctrl++" and "+" end in two empty parts: the key is "+" itself.
  QString keyPart;
  // "Ctrl++" splits into "Ctrl", "" and "", and dropping both empty parts leaves "Ctrl" as the
  // modifier. "Ctrl+" has only one empty part, so its key stays empty and is refused below.
  if (parts.size() >= 2 && parts[parts.size() - 1].isEmpty() && parts[parts.size() - 2].isEmpty()) {
    parts.removeLast();
    parts.removeLast();
    keyPart = QStringLiteral("+");
  } else {
    keyPart = parts.takeLast();
  }
  // An empty QString equals a null one, so contains() finds gaps between modifiers: "Ctrl++V"
  // leaves "Ctrl" and "" before the key and is refused.
  if (keyPart.isEmpty() || parts.contains(QString()))
    return accelError(QStringLiteral("invalid accelerator %1").arg(quote(text)));

  Shortcut shortcut;
  for (const QString& part : std::as_const(parts)) {
    const QString lower = part.toLower();
    unsigned modifier = 0;
    for (const Word& word : kModifierWords)
      if (lower == QLatin1StringView(word.text)) modifier = word.modifier;
    // Zero can stand for "not found" because no modifier has the value 0.
    if (!modifier)
      return accelError(QStringLiteral("unknown modifier %1 in %2").arg(quote(part), quote(text)));
    // Or-ing makes order and repeats irrelevant: "ctrl+control+v" sets Ctrl once. With no modifier
    // parts the loop does not run, and a key alone is accepted.
    shortcut.modifiers |= modifier;
  }
  shortcut.key = keyName(keyPart);
  if (shortcut.key.isNull())
    return accelError(QStringLiteral("unknown key %1 in %2").arg(quote(keyPart), quote(text)));
  return shortcut;
}
