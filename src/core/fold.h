#pragma once
// Removing accents and letter case from a text, for search.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>
#include <bitset>

// Canonical decomposition, without non-spacing marks, recomposed, then the simple
// lower-case mapping of each character. Linear in the length.
QString fold(const QString& text);

// The same for a packed text (UTF-8, see PackedText), straight to its packed folded form,
// when each of its characters folds on its own (as most do: é, я, 東); false when some
// character needs the whole rule, which fold then applies.
bool foldPacked(QByteArrayView text, QByteArray& out);

// Whether foldPacked can fold the text.
bool foldsEachCharacter(QByteArrayView text);

// A word (folded and packed) made ready for containsFolded, once per search: its characters,
// and which characters of two bytes fold to its first, so that only those start a comparison.
class FoldedWord {
public:
  explicit FoldedWord(QByteArrayView word);

private:
  friend bool containsFolded(QByteArrayView text, const FoldedWord& word);
  QVarLengthArray<char16_t, 64> m_units;
  bool m_never = false;  // holds a character no folded text has
  // Bit c - 0x80 for U+0080 to U+07FF: that character folds to the word's first.
  std::bitset<0x780> m_firstFrom;
  // The lead bytes of those characters, when there are at most four.
  unsigned char m_leads[4] = {};
  int m_leadCount = 0;
  bool m_anyLead = false;
};

// Whether word occurs in foldPacked's form of text, without making that form: each character
// is folded as it is compared. Only for texts foldsEachCharacter takes.
bool containsFolded(QByteArrayView text, const FoldedWord& word);
