#include "core/fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <vector>

#include "core/simd.h"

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

  // One pass: ASCII and characters with a table entry are written as they come; the
  // first character that needs ICU sends its whole run there, replacing what was written
  // for the run so far.
  void append(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype runStart = 0;  // where the current run without ASCII began
    qsizetype runOut = m_len;
    while (i < n && !m_failed) {
      // Everything but ICU's output writes at most one unit per input unit.
      reserve(n - i);
      char16_t* out = reinterpret_cast<char16_t*>(m_out.data());
      qsizetype len = m_len;
      while (i < n) {
#ifdef VELLUMBOX_SSE2
        if (i + 8 <= n) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
          const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xff80)));
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xffff) {
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(u'A' - 1)),
                                                _mm_cmplt_epi16(v, _mm_set1_epi16(u'Z' + 1)));
            const __m128i lower = _mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(0x20)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + len), lower);
            i += 8;
            len += 8;
            runStart = i;
            runOut = len;
            continue;
          }
        }
#endif
        const char16_t c = s[i];
        if (c < 0x80) {
          out[len++] = asciiLower(c);
          runStart = ++i;
          runOut = len;
          continue;
        }
        if (cutsAt(s, i, n, i - runStart)) {
          runStart = i;
          runOut = len;
        }
        const char16_t e = m_normalize ? shortcut::entry(c, m_nfd, m_nfc) : shortcut::needsIcu;
        if (e == shortcut::needsIcu) break;
        if (e != shortcut::dropped) out[len++] = e;
        ++i;
      }
      m_len = len;
      if (i == n) break;
      m_len = runOut;
      i = runEnd(s, runStart, n);
      foldRun(QStringView(s + runStart, i - runStart));
      runStart = i;
      runOut = m_len;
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

  // Whether a run without ASCII that is length units long so far is cut before i.
  bool cutsAt(const char16_t* s, qsizetype i, qsizetype n, qsizetype length) const {
    if (length < runCutFrom || U16_IS_TRAIL(s[i])) return false;
    if (length >= runCutForced) return true;
    UChar32 c = s[i];
    if (U16_IS_LEAD(s[i]) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) c = U16_GET_SUPPLEMENTARY(s[i], s[i + 1]);
    return isCut(c);
  }

  // The end of the run without ASCII starting at start.
  qsizetype runEnd(const char16_t* s, qsizetype start, qsizetype n) const {
    qsizetype i = start;
    while (i < n && s[i] >= 0x80 && (i == start || !cutsAt(s, i, n, i - start))) ++i;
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

  void foldRun(QStringView run) {
    if (!m_normalize) {
      appendLower(run.utf16(), run.size());
      return;
    }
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
  const QStringView view(text);
  if (std::all_of(view.begin(), view.end(), [](QChar c) { return isAsciiLower(c.unicode()); })) return text;
  for (bool normalize : {true, false}) {
    Folder folder(text.size(), normalize);
    folder.append(view);
    if (!folder.failed()) return folder.take();
  }
  return text;
}

namespace {

struct Normalizers {
  const icu::Normalizer2* nfd = nullptr;
  const icu::Normalizer2* nfc = nullptr;
  bool ok = false;
  Normalizers() {
    UErrorCode status = U_ZERO_ERROR;
    nfd = icu::Normalizer2::getNFDInstance(status);
    nfc = icu::Normalizer2::getNFCInstance(status);
    ok = U_SUCCESS(status);
  }
};

// The character of two or three bytes at p (the caller has checked there is no longer one).
char16_t decodeShort(const unsigned char* p, qsizetype* length) {
  if (p[0] < 0xE0) {
    *length = 2;
    return char16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
  }
  *length = 3;
  return char16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
}

bool outsideBasicPlaneOrLone(const unsigned char* p, qsizetype left) {
  return p[0] >= 0xF0 || (p[0] == 0xED && left > 1 && p[1] >= 0xA0);
}

// foldPacked's work; with no out, it only finds out whether it can be done, and with
// changes whether the result differs from the text.
bool foldEach(QByteArrayView text, QByteArray* out, bool* changes = nullptr) {
  const Normalizers norm;
  if (!norm.ok) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const qsizetype n = text.size();
  // A character of two bytes can fold to one of three (Ⱥ → ⱥ): room for the worst case.
  QByteArray buffer;
  if (out) buffer = QByteArray(n + n / 2 + 16, Qt::Uninitialized);
  char* o = buffer.data();
  bool changed = false;
  qsizetype i = 0;
  while (i < n) {
#ifdef VELLUMBOX_SSE2
    if (i + 16 <= n) {
      // The ASCII bytes among the next sixteen, up to the first other one, lower-cased at once.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const unsigned other = unsigned(_mm_movemask_epi8(v));
      const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
      if (out)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
      const int ascii = other ? std::countr_zero(other) : 16;
      if (!changed && changes) {
        const unsigned capitals = unsigned(_mm_movemask_epi8(upper)) & ((1u << ascii) - 1);
        changed = capitals != 0;
      }
      o += out ? ascii : 0;
      i += ascii;
      if (ascii) continue;
    }
#endif
    const unsigned char b = p[i];
    if (b < 0x80) {
      changed = changed || (b >= 'A' && b <= 'Z');
      if (out) *o++ = char(asciiLower(b));
      ++i;
      continue;
    }
    // Outside the basic plane, and lone surrogates, take the full rule.
    if (outsideBasicPlaneOrLone(p + i, n - i)) return false;
    qsizetype length;
    const char16_t c = decodeShort(p + i, &length);
    i += length;
    const char16_t e = shortcut::entry(c, norm.nfd, norm.nfc);
    if (e == shortcut::needsIcu) return false;
    changed = changed || e != c;
    if (e == shortcut::dropped || !out) continue;
    if (e < 0x80) {
      *o++ = char(e);
    } else if (e < 0x800) {
      *o++ = char(0xC0 | (e >> 6));
      *o++ = char(0x80 | (e & 0x3F));
    } else {
      *o++ = char(0xE0 | (e >> 12));
      *o++ = char(0x80 | ((e >> 6) & 0x3F));
      *o++ = char(0x80 | (e & 0x3F));
    }
  }
  if (out) *out = QByteArray(buffer.constData(), o - buffer.constData());
  if (changes) *changes = changed;
  return true;
}

// Every character of the basic plane above ASCII that folds on its own to another, as
// (what it folds to) << 16 | itself, in order: the reverse of the table, made once, for a
// word to find what may start it. A character that folds to itself is not listed.
const std::vector<quint32>& foldSources() {
  static const std::vector<quint32> sources = [] {
    const Normalizers norm;
    std::vector<quint32> out;
    if (!norm.ok) return out;
    for (quint32 c = 0x80; c < 0x10000; ++c) {
      if (U16_IS_SURROGATE(c)) continue;
      const char16_t e = shortcut::entry(char16_t(c), norm.nfd, norm.nfc);
      if (e > shortcut::dropped && e != shortcut::needsIcu && e != c) out.push_back(quint32(e) << 16 | c);
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return sources;
}

}  // namespace

bool foldPacked(QByteArrayView text, QByteArray& out) {
  return foldEach(text, &out);
}

bool foldsEachCharacter(QByteArrayView text, bool* changes) {
  return foldEach(text, nullptr, changes);
}

FoldedWord::FoldedWord(QByteArrayView word) {
  // The word as UTF-16 units: the folds of the text's characters are all in the basic plane,
  // so a word with a character outside it cannot occur.
  const auto* q = reinterpret_cast<const unsigned char*>(word.data());
  for (qsizetype i = 0; i < word.size();) {
    if (q[i] < 0x80) {
      m_units.append(q[i++]);
      continue;
    }
    if (q[i] >= 0xF0) {
      m_never = true;
      return;
    }
    qsizetype length;
    m_units.append(decodeShort(q + i, &length));
    i += length;
  }
  if (m_units.isEmpty()) return;
  const char16_t first = m_units[0];
  QVarLengthArray<char16_t, 32> forms;
  if (first >= 0x80) {
    const Normalizers norm;
    if (shortcut::entry(first, norm.nfd, norm.nfc) == first) forms.append(first);
  }
  const std::vector<quint32>& sources = foldSources();
  for (auto it = std::lower_bound(sources.begin(), sources.end(), quint32(first) << 16);
       it != sources.end() && (*it >> 16) == first; ++it)
    forms.append(char16_t(*it & 0xFFFF));
  if (first >= 0x80 && forms.isEmpty()) {
    m_never = true;
    return;
  }
  for (const char16_t c : forms) {
    const auto lead = static_cast<unsigned char>(c < 0x800 ? 0xC0 | (c >> 6) : 0xE0 | (c >> 12));
    const auto known = std::find(m_leads, m_leads + m_leadCount, lead);
    if (known == m_leads + m_leadCount) {
      if (m_leadCount == kLeads) {
        m_anyLead = true;
        break;
      }
      m_leads[m_leadCount++] = lead;
    }
    if (m_formCount < kExactForms) {
      const auto place = static_cast<unsigned char>(std::find(m_leads, m_leads + m_leadCount, lead) - m_leads);
      m_forms[m_formCount++] = c < 0x800 ? Form{place, static_cast<unsigned char>(0x80 | (c & 0x3F)), 0}
                                         : Form{place, static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)),
                                                static_cast<unsigned char>(0x80 | (c & 0x3F))};
    }
  }
  if (forms.size() > kExactForms) m_formCount = -1;
}

bool containsFolded(QByteArrayView text, const FoldedWord& word) {
  if (word.m_never) return false;
  const auto& w = word.m_units;
  if (w.isEmpty()) return true;
  const Normalizers norm;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const qsizetype n = text.size();
  const qsizetype m = w.size();

  // Whether the word's folded characters follow from the character at i on, marks skipped.
  auto matchAt = [&](qsizetype i) {
    for (qsizetype j = 0; j < m;) {
      if (i >= n) return false;
      char16_t c;
      if (p[i] < 0x80) {
        c = asciiLower(p[i++]);
      } else {
        qsizetype length;
        c = shortcut::entry(decodeShort(p + i, &length), norm.nfd, norm.nfc);
        i += length;
        if (c == shortcut::dropped) continue;
      }
      if (c != w[j]) return false;
      ++j;
    }
    return true;
  };

  // A match begins at a character that folds to the word's first: that character or its
  // capital followed by the second, its capital or a character that is not ASCII; or one
  // of the characters the word found to fold to it. (One beginning at a mark, which folds
  // away, is also found at the character after it.) 0xFF never occurs in UTF-8: it stands
  // for "none".
  auto ascii = [](char16_t c) { return c < 0x80 ? (unsigned char)c : (unsigned char)0xFF; };
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? (unsigned char)(c & ~0x20) : c; };
  const unsigned char first = ascii(w[0]), firstUpper = upper(first);
  const bool single = m == 1;
  const unsigned char second = single ? 0 : ascii(w[1]), secondUpper = upper(second);
  // Whether the character at i may be followed by the word's second: it is, its capital, or
  // not ASCII (a mark, which folds away, or a letter that may fold to it).
  auto secondMayFollow = [&](qsizetype i) {
    return single || (i < n && (p[i] == second || p[i] == secondUpper || p[i] >= 0xC0));
  };
  auto candidate = [&](qsizetype i) {
    if (p[i] < 0x80) return (p[i] == first || p[i] == firstUpper) && secondMayFollow(i + 1);
    if (p[i] < 0xC0) return false;  // inside a character
    const qsizetype length = p[i] >= 0xE0 ? 3 : 2;
    if (i + length > n) return false;
    qsizetype decoded;
    const char16_t e = shortcut::entry(decodeShort(p + i, &decoded), norm.nfd, norm.nfc);
    return e == w[0] && secondMayFollow(i + length);
  };
  qsizetype i = 0;
#ifdef VELLUMBOX_SSE2
  auto lead = [](__m128i v) {
    // As signed bytes after flipping the top bit, lead bytes (0xC0 and up) are above 0x3F.
    return _mm_cmpgt_epi8(_mm_xor_si128(v, _mm_set1_epi8(char(0x80))), _mm_set1_epi8(0x3F));
  };
  const __m128i f1 = _mm_set1_epi8(char(first)), f2 = _mm_set1_epi8(char(firstUpper));
  const __m128i s1 = _mm_set1_epi8(char(second)), s2 = _mm_set1_epi8(char(secondUpper));
  const __m128i all = _mm_set1_epi8(char(0xFF));
  // The other characters that fold to the first: their lead bytes, and then, where one
  // occurs, the bytes after it.
  const int formCount = std::max(word.m_formCount, 0);
  __m128i leads[FoldedWord::kLeads], formSecond[FoldedWord::kExactForms], formThird[FoldedWord::kExactForms];
  for (int k = 0; k < word.m_leadCount; ++k) leads[k] = _mm_set1_epi8(char(word.m_leads[k]));
  for (int k = 0; k < formCount; ++k) {
    formSecond[k] = _mm_set1_epi8(char(word.m_forms[k].second));
    formThird[k] = _mm_set1_epi8(char(word.m_forms[k].third));
  }
  auto others = [&](__m128i a, __m128i b, __m128i c) {
    if (word.m_anyLead) return lead(a);
    __m128i leadHit[FoldedWord::kLeads];
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < word.m_leadCount; ++k) {
      leadHit[k] = _mm_cmpeq_epi8(a, leads[k]);
      any = _mm_or_si128(any, leadHit[k]);
    }
    if (word.m_formCount < 0 || _mm_movemask_epi8(any) == 0) return any;
    __m128i hit = _mm_setzero_si128();
    for (int k = 0; k < formCount; ++k) {
      const FoldedWord::Form& f = word.m_forms[k];
      __m128i h = _mm_and_si128(leadHit[f.lead], _mm_cmpeq_epi8(b, formSecond[k]));
      if (f.third) h = _mm_and_si128(h, _mm_cmpeq_epi8(c, formThird[k]));
      hit = _mm_or_si128(hit, h);
    }
    return hit;
  };
  for (; i + 18 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
    const __m128i firstHit = _mm_or_si128(_mm_cmpeq_epi8(a, f1), _mm_cmpeq_epi8(a, f2));
    const __m128i secondHit =
        single ? all : _mm_or_si128(lead(b), _mm_or_si128(_mm_cmpeq_epi8(b, s1), _mm_cmpeq_epi8(b, s2)));
    unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(others(a, b, c), _mm_and_si128(firstHit, secondHit))));
    for (; mask; mask &= mask - 1) {
      const qsizetype at = i + std::countr_zero(mask);
      if ((p[at] < 0x80 || candidate(at)) && matchAt(at)) return true;
    }
  }
#endif
  for (; i < n; ++i) {
    if (candidate(i) && matchAt(i)) return true;
  }
  return false;
}
