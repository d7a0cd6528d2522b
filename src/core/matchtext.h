#pragma once
// Where a search's words occur in a text the user sees, so a card can show why it matched:
// the same folding as the search itself (an accent-insensitive "cafe" finds "café"), with
// the places given in the original text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct MatchRange {
  qsizetype start = 0;
  qsizetype length = 0;
  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

// Every occurrence of each word (folded, as queryWords gives them) in text, as ranges of
// text itself, in order; ranges that overlap or touch are merged. A character with its
// combining marks is one unit: a match never splits it.
QList<MatchRange> matchRanges(QStringView text, const QStringList& words);

// Where a preview of text should start so that the first match shows, when the preview
// from the start shows only its first shown characters: 0 when the first match ends within
// them or there is none; else the start of the line holding it, or, when that line runs on
// for long before the match, the start of a word shortly before it. Only the first
// searchWithin characters are searched, which bounds the work for a huge text.
qsizetype previewStart(QStringView text, const QStringList& words, qsizetype shown,
                       qsizetype searchWithin = 20000);
