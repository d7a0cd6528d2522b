#include "core/search.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELLUMBOX_SSE2 1
#endif

namespace {

// ASCII never needs normalising: it has no decomposition, it never combines with what
// precedes it, and what follows can only combine with it if it is a non-spacing mark,
// which folding removes anyway. So ASCII is lower-cased directly and only the runs
// between ASCII characters go through ICU, each on its own, with the same result as
// folding the whole text at once.
//
// A long run without ASCII (a large text in a non-Latin script) is cut where a character
// is unchanged by decomposition and combines with nothing before it, so the working
// buffers stay small and ICU's 32-bit lengths are never exceeded.
constexpr qsizetype runCutFrom = 1 << 14;
constexpr qsizetype runCutForced = 1 << 24;

bool isAsciiLower(char16_t c) {
  return c < 0x80 && !(c >= u'A' && c <= u'Z');
}
char16_t asciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
}

// Most non-ASCII characters in real text fold on their own: once their marks are gone
// they are one character that nothing before it combines with (é → e, я, 東). A run made
// only of such characters (or of marks, which vanish) folds character by character with
// the same result as the full pipeline; any other run goes through ICU. The table fills
// in as characters are met; racing threads store the same value.
namespace shortcut {
constexpr char16_t unknown = 0;
constexpr char16_t needsIcu = 1;
constexpr char16_t dropped = 2;

std::atomic<char16_t> table[0x10000];

char16_t compute(char16_t c, const icu::Normalizer2* nfd, const icu::Normalizer2* nfc) {
  if (U16_IS_SURROGATE(c)) return needsIcu;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(UChar32(c)), status);
  if (U_FAILURE(status)) return needsIcu;
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 d = decomposed.char32At(i);
    i += U16_LENGTH(d);
    if (u_charType(d) != U_NON_SPACING_MARK) kept.append(d);
  }
  if (kept.isEmpty()) return dropped;
  if (kept.length() != 1 || U16_IS_SURROGATE(kept[0]) || !nfc->hasBoundaryBefore(kept[0])) return needsIcu;
  const UChar32 lower = u_tolower(kept[0]);
  return U_IS_BMP(lower) && lower > dropped ? char16_t(lower) : needsIcu;
}

char16_t entry(char16_t c, const icu::Normalizer2* nfd, const icu::Normalizer2* nfc) {
  char16_t e = table[c].load(std::memory_order_relaxed);
  if (e == unknown) {
    e = compute(c, nfd, nfc);
    table[c].store(e, std::memory_order_relaxed);
  }
  return e;
}
}  // namespace shortcut

class Folder {
public:
  // normalize false: only the lower-case mapping, for when ICU has failed.
  Folder(qsizetype capacity, bool normalize) : m_normalize(normalize) {
    UErrorCode status = U_ZERO_ERROR;
    m_nfd = icu::Normalizer2::getNFDInstance(status);
    m_nfc = icu::Normalizer2::getNFCInstance(status);
    if (normalize && U_FAILURE(status)) m_failed = true;
    m_out.resize(capacity);
  }

  bool failed() const { return m_failed; }

  void appendAscii(char16_t c) {
    reserve(1);
    m_out.data()[m_len++] = QChar(asciiLower(c));
  }

  void append(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !m_failed) {
      if (s[i] < 0x80) {
        const qsizetype start = i;
        while (i < n && s[i] < 0x80) ++i;
        reserve(i - start);
        QChar* out = m_out.data() + m_len;
        for (qsizetype k = start; k < i; ++k) *out++ = QChar(asciiLower(s[k]));
        m_len += i - start;
      } else {
        const qsizetype start = i;
        i = runEnd(s, start, n);
        foldRun(QStringView(s + start, i - start));
      }
    }
  }

  QString take() {
    m_out.truncate(m_len);
    return std::move(m_out);
  }

private:
  bool isCut(UChar32 c) const {
    return u_charType(c) != U_NON_SPACING_MARK && m_nfd->isInert(c) && m_nfc->hasBoundaryBefore(c);
  }

  // The end of the non-ASCII run starting at start.
  qsizetype runEnd(const char16_t* s, qsizetype start, qsizetype n) const {
    qsizetype i = start;
    while (i < n && s[i] >= 0x80) {
      const qsizetype length = i - start;
      if (length >= runCutFrom && !U16_IS_TRAIL(s[i])) {
        UChar32 c = s[i];
        if (U16_IS_LEAD(s[i]) && i + 1 < n && U16_IS_TRAIL(s[i + 1]))
          c = U16_GET_SUPPLEMENTARY(s[i], s[i + 1]);
        if (length >= runCutForced || isCut(c)) break;
      }
      ++i;
    }
    return i;
  }

  void reserve(qsizetype extra) {
    if (m_len + extra <= m_out.size()) return;
    m_out.resize(std::max(m_out.size() * 2, m_len + extra));
  }

  // Appends the simple lower-case mapping of each code point (never changes the length).
  void appendLower(const char16_t* s, qsizetype n) {
    reserve(n);
    char16_t* out = reinterpret_cast<char16_t*>(m_out.data()) + m_len;
    for (qsizetype i = 0; i < n;) {
      UChar32 c;
      U16_NEXT(s, i, n, c);
      if (U_IS_SURROGATE(c) || c < 0x80) {
        *out++ = c < 0x80 ? asciiLower(char16_t(c)) : char16_t(c);
        continue;
      }
      c = u_tolower(c);
      if (U_IS_BMP(c)) {
        *out++ = char16_t(c);
      } else {
        *out++ = U16_LEAD(c);
        *out++ = U16_TRAIL(c);
      }
    }
    m_len += n;
  }

  // Folds the run character by character when every character allows it.
  bool foldSimple(QStringView run) {
    reserve(run.size());
    char16_t* out = reinterpret_cast<char16_t*>(m_out.data()) + m_len;
    qsizetype k = 0;
    for (QChar c : run) {
      const char16_t e = shortcut::entry(c.unicode(), m_nfd, m_nfc);
      if (e == shortcut::needsIcu) return false;
      if (e != shortcut::dropped) out[k++] = e;
    }
    m_len += k;
    return true;
  }

  void foldRun(QStringView run) {
    if (!m_normalize) {
      appendLower(run.utf16(), run.size());
      return;
    }
    if (foldSimple(run)) return;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source(false, run.utf16(), int32_t(run.size()));
    m_nfd->normalize(source, m_decomposed, status);
    if (U_FAILURE(status)) {
      m_failed = true;
      return;
    }

    const int32_t n = m_decomposed.length();
    const char16_t* d = m_decomposed.getBuffer();
    char16_t* kept = m_stripped.getBuffer(std::max(n, 1));
    if (!d || !kept) {
      m_failed = true;
      if (kept) m_stripped.releaseBuffer(0);
      return;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < n;) {
      const int32_t start = i;
      UChar32 c;
      U16_NEXT(d, i, n, c);
      if (u_charType(c) == U_NON_SPACING_MARK) continue;
      for (int32_t j = start; j < i; ++j) kept[k++] = d[j];
    }
    m_stripped.releaseBuffer(k);

    m_nfc->normalize(m_stripped, m_composed, status);
    if (U_FAILURE(status)) {
      m_failed = true;
      return;
    }
    appendLower(m_composed.getBuffer(), m_composed.length());
  }

  const icu::Normalizer2* m_nfd = nullptr;
  const icu::Normalizer2* m_nfc = nullptr;
  bool m_normalize;
  bool m_failed = false;
  icu::UnicodeString m_decomposed, m_stripped, m_composed;
  QString m_out;
  qsizetype m_len = 0;
};

}  // namespace

QString fold(const QString& text) {
  // Most texts are lower-case ASCII already: share them.
  if (std::all_of(text.utf16(), text.utf16() + text.size(), isAsciiLower)) return text;
  for (bool normalize : {true, false}) {
    Folder folder(text.size(), normalize);
    folder.append(text);
    if (!folder.failed()) return folder.take();
  }
  return text;
}

QString searchKey(const Item& item) {
  qsizetype length = item.Text.size() + 1 + item.Source.Name.size();
  for (const QString& path : item.Files) length += 1 + path.size();
  // The parts are folded one after another rather than joined first: the line breaks are
  // ASCII, so the result is the same, without a copy of a possibly huge text.
  for (bool normalize : {true, false}) {
    Folder folder(length, normalize);
    folder.append(item.Text);
    for (const QString& path : item.Files) {
      folder.appendAscii(u'\n');
      folder.append(path);
    }
    folder.appendAscii(u'\n');
    folder.append(item.Source.Name);
    if (!folder.failed()) return folder.take();
  }
  return {};
}

QStringList queryWords(const QString& query) {
  const QString folded = fold(query);
  QStringList words;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    // White space is all in the basic plane; a surrogate half is never white space.
    const bool space = i == folded.size() || u_isUWhiteSpace(folded.at(i).unicode());
    if (space && start >= 0) {
      words.append(folded.mid(start, i - start));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  return words;
}

namespace {

// Substring search tuned for short words in texts of a few hundred characters: eight
// positions at a time are tested for the word's first and last character, and only those
// candidates are compared in full.
bool contains(QStringView text, QStringView word) {
  const qsizetype n = text.size();
  const qsizetype k = word.size();
  if (k == 0) return true;
  if (k > n) return false;
  if (k == 1) return text.contains(word.front());  // Qt's own vectorised scan
  const char16_t* s = text.utf16();
  const char16_t* w = word.utf16();
  const char16_t first = w[0];
  const char16_t last = w[k - 1];
  const size_t middle = size_t(k - 2) * sizeof(char16_t);
  const qsizetype starts = n - k + 1;
  qsizetype i = 0;
#ifdef VELLUMBOX_SSE2
  const __m128i firsts = _mm_set1_epi16(short(first));
  const __m128i lasts = _mm_set1_epi16(short(last));
  for (; i + 8 <= starts; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
    unsigned mask =
        unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts))));
    while (mask) {
      const qsizetype at = i + std::countr_zero(mask) / 2;
      if (std::memcmp(s + at + 1, w + 1, middle) == 0) return true;
      mask &= mask - 1;  // each position has two bits
      mask &= mask - 1;
    }
  }
#endif
  for (; i < starts; ++i) {
    if (s[i] == first && s[i + k - 1] == last && std::memcmp(s + i + 1, w + 1, middle) == 0) return true;
  }
  return false;
}

void prefetch(const void* p) {
#ifdef VELLUMBOX_SSE2
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
  (void)p;
#endif
}

}  // namespace

bool matches(const QString& searchText, const QStringList& words) {
  for (const QString& word : words) {
    if (!contains(searchText, word)) return false;
  }
  return true;
}

QList<ItemPtr> filterItems(const QList<ItemPtr>& items, const QStringList& words) {
  if (words.isEmpty()) return items;
  QList<ItemPtr> found;
  const qsizetype n = items.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A large history does not fit in the cache: ask early for the items a few steps ahead
    // and for the text of a nearer one, which would otherwise be a chain of misses.
    if (i + 8 < n) prefetch(items[i + 8].get());
    if (i + 4 < n) {
      const QString& next = items[i + 4]->search;
      const char* p = reinterpret_cast<const char*>(next.constData());
      const qsizetype bytes = std::min<qsizetype>(next.size() * 2, 1024);
      for (qsizetype b = 0; b < bytes; b += 64) prefetch(p + b);
    }
    if (matches(items[i]->search, words)) found.append(items[i]);
  }
  return found;
}
