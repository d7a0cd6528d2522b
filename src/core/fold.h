#pragma once
// Removing accents and letter case from a text, for search.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Canonical decomposition, without non-spacing marks, recomposed, then the simple
// lower-case mapping of each character. Linear in the length.
QString fold(const QString& text);

// The same for a packed text (UTF-8, see PackedText), straight to its packed folded form,
// when each of its characters folds on its own (as most do: é, я, 東); false when some
// character needs the whole rule, which fold then applies.
bool foldPacked(QByteArrayView text, QByteArray& out);

// Whether foldPacked can fold the text.
bool foldsEachCharacter(QByteArrayView text);

// Whether word (folded and packed) occurs in foldPacked's form of text, without making that
// form: each character is folded as it is compared. Only for texts foldsEachCharacter takes.
bool containsFolded(QByteArrayView text, QByteArrayView word);
