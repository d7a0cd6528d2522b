#pragma once
// Removing accents and letter case from a text, for search.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

// Canonical decomposition, without non-spacing marks, recomposed, then the simple
// lower-case mapping of each character. Linear in the length.
QString fold(const QString& text);

// The same for a packed text (UTF-8, see PackedText), straight to its packed folded form,
// when each of its characters folds on its own (as most do: é, я, 東); false when some
// character needs the whole rule, which fold then applies.
bool foldPacked(QByteArrayView text, QByteArray& out);

// Whether foldPacked can fold the text; changes, when given: whether folding changes it.
bool foldsEachCharacter(QByteArrayView text, bool* changes = nullptr);

// A word (folded and packed) made ready for containsFolded, once per search: its characters,
// and the characters that fold to its first, so that only those start a comparison.
class FoldedWord {
public:
  explicit FoldedWord(QByteArrayView word);

private:
  friend bool containsFolded(QByteArrayView text, const FoldedWord& word);
  QVarLengthArray<char16_t, 64> m_units;
  bool m_never = false;  // holds a character no folded text has
  // The characters other than ASCII that fold to the word's first: the lead bytes they
  // start with, when there are at most kLeads, and each as its lead's place there and the
  // bytes after it (a zero third for two), when there are at most kExactForms of them;
  // else any lead byte may start one.
  static constexpr int kExactForms = 12;
  static constexpr int kLeads = 6;
  struct Form {
    unsigned char lead = 0, second = 0, third = 0;
  };
  Form m_forms[kExactForms];
  int m_formCount = 0;  // -1: more than kExactForms
  unsigned char m_leads[kLeads] = {};
  int m_leadCount = 0;
  bool m_anyLead = false;
};

// Whether word occurs in foldPacked's form of text, without making that form: each character
// is folded as it is compared. Only for texts foldsEachCharacter takes.
bool containsFolded(QByteArrayView text, const FoldedWord& word);
