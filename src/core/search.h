#pragma once
// Finding items as the user types: every item carries a folded search text, a query is
// folded and split into words, and an item matches when each word occurs in its text.

#include "core/item.h"

#include <QList>
#include <QString>
#include <QStringList>

// Removes accents and letter case: canonical decomposition, without non-spacing marks,
// recomposed, then the simple lower-case mapping of each character. Linear in the length.
QString fold(const QString& text);

// The search text of an item: its text, each file path and the source application's
// name, one per line, folded. The line breaks keep a word from matching across parts.
QString searchKey(const Item& item);

// The folded query split at runs of white space; an empty or blank query has no words.
QStringList queryWords(const QString& query);

// Whether every word occurs in the search text (in any order, overlaps allowed).
// With no words, everything matches.
bool matches(const QString& searchText, const QStringList& words);

// The items whose search text matches the words, in the order given: a new list of the
// same pointers.
QList<ItemPtr> filterItems(const QList<ItemPtr>& items, const QStringList& words);
