#include "core/matchtext.h"

#include "core/fold.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace {

// A match this far into a line starts the preview at a word shortly before it.
constexpr qsizetype kLineLead = 40;

bool isMark(char32_t c) {
  return u_getCombiningClass(UChar32(c)) != 0 || u_charType(UChar32(c)) == U_NON_SPACING_MARK;
}

// The text folded unit by unit, with the original range each folded unit came from.
struct Folded {
  QString text;
  QList<qsizetype> from, to;  // per folded unit: its unit's start and end in the original
};

Folded foldMapped(QStringView text) {
  Folded out;
  out.text.reserve(text.size());
  out.from.reserve(text.size());
  out.to.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype start = i;
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      // ASCII folds alone, to its lower case; a mark after it is folded away with it below.
      ++i;
    } else {
      i += QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    }
    while (i < text.size()) {
      char32_t next = text[i].unicode();
      qsizetype width = 1;
      if (QChar::isHighSurrogate(char16_t(next)) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        next = QChar::surrogateToUcs4(text[i], text[i + 1]);
        width = 2;
      }
      // No character below the combining diacritical marks is a mark.
      if (next < 0x300 || !isMark(next)) break;
      i += width;
    }
    if (i - start == 1 && c < 0x80) {
      // Most of a text: a lone ASCII character, folded without making a text of it.
      out.text += QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c);
      out.from << start;
      out.to << i;
      continue;
    }
    const QString folded = fold(text.mid(start, i - start).toString());
    for (const QChar f : folded) {
      out.text += f;
      out.from << start;
      out.to << i;
    }
  }
  return out;
}

}  // namespace

QList<MatchRange> matchRanges(QStringView text, const QStringList& words) {
  QList<MatchRange> ranges;
  if (words.isEmpty() || text.isEmpty()) return ranges;
  const Folded f = foldMapped(text);
  for (const QString& word : words) {
    if (word.isEmpty()) continue;
    for (qsizetype at = f.text.indexOf(word); at >= 0; at = f.text.indexOf(word, at + 1)) {
      const qsizetype start = f.from[at], end = f.to[at + word.size() - 1];
      ranges.append({start, end - start});
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const MatchRange& a, const MatchRange& b) { return a.start < b.start; });
  QList<MatchRange> merged;
  for (const MatchRange& r : ranges) {
    if (!merged.isEmpty() && r.start <= merged.back().start + merged.back().length) {
      MatchRange& last = merged.back();
      last.length = std::max(last.start + last.length, r.start + r.length) - last.start;
    } else {
      merged.append(r);
    }
  }
  return merged;
}

qsizetype previewStart(QStringView text, const QStringList& words, qsizetype shown, qsizetype searchWithin) {
  const QList<MatchRange> ranges = matchRanges(text.left(searchWithin), words);
  if (ranges.isEmpty()) return 0;
  const MatchRange& first = ranges.front();
  if (first.start + first.length <= shown) return 0;
  qsizetype lineStart = first.start;
  while (lineStart > 0 && text[lineStart - 1] != u'\n' && text[lineStart - 1] != u'\r') --lineStart;
  if (first.start - lineStart <= kLineLead) return lineStart;
  // A word start at most kLineLead before the match, else the match itself.
  for (qsizetype i = first.start - kLineLead; i < first.start; ++i)
    if (text[i - 1].isSpace() && !text[i].isSpace()) return i;
  return first.start;
}
