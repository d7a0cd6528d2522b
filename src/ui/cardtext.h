#pragma once
// The texts a card shows, as plain functions of an item: kind name, age, metadata line,
// link host, the cut preview text and the parts of a file path.

#include "core/item.h"
#include "core/timestamp.h"

#include <QString>
#include <QStringList>

namespace cardtext {

// Preview texts are cut to this many code points before layout.
inline constexpr qsizetype kTextCut = 900;
inline constexpr qsizetype kLinkCut = 300;
// A files card lists this many paths; the footer gives the total.
inline constexpr qsizetype kFilesShown = 5;

// The localised name of a kind word; an unknown word is text.
QString kindLabel(const QString& kindWord);

// "Copied from {app}", or the unknown-source text when the source has no name.
QString sourceName(const Item& item);

// The age of t seen from now: "just now", "3 minutes ago", "yesterday", "Mar 4", ...
QString ago(const Timestamp& t, const Timestamp& now);

// The metadata line under a card: the kind for links and colours, the file count, the
// image size, or the character count with the line count when there is more than one.
QString footer(const Item& item);

// The first max code points of text followed by "…" when it has more; else text itself.
QString cut(const QString& text, qsizetype max);

// The first line of a link card: the host (with port) without a leading "www.", or the
// trimmed text itself when it does not parse as a URL with a host.
QString linkHost(const QString& text);

// A path split at its last separator, backslash or slash: the folder (keeping a drive or
// root with it) and the last element.
struct PathParts {
  QString dir;
  QString name;
};
PathParts splitPath(const QString& path);

// The folder with the home folder shown as "~"; unchanged outside it, or when the home
// folder is unknown. home defaults to the user's. On Windows the one-argument form shows
// the full folder with native separators instead.
QString shortDir(const QString& dir);
QString shortDir(const QString& dir, const QString& home);

// The localised name of a credential rule (secrets.h), as "GitHub token".
QString secretName(const QString& rule);
// What a secret's card and notification show instead of its text: "GitHub token · 40
// characters".
QString maskedText(const Item& item);
// The countdown under an unpinned secret: "Forgotten in 4 minutes", the minutes rounded up;
// lifetimeSeconds 0 means it lives until quit.
QString forgetText(const Item& item, qint64 lifetimeSeconds, const Timestamp& now);

// Code points in text (a surrogate pair counts once).
qsizetype codePoints(QStringView text);

}  // namespace cardtext
