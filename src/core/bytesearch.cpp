#include "core/bytesearch.h"

#include <bit>
#include <cstring>

#include "core/simd.h"

namespace {

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}
// The capital that folds to c, or c itself when there is none.
char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? char(c & ~0x20) : c;
}

// How the bytes at a candidate position are compared with the word.
struct Exact {
  static bool same(char t, char w) { return t == w; }
};
struct FoldingAscii {
  static bool same(char t, char w) { return asciiLower(t) == w; }
};

template <typename Compare>
bool middleEqual(const char* s, const char* w, qsizetype k) {
  for (qsizetype j = 1; j + 1 < k; ++j) {
    if (!Compare::same(s[j], w[j])) return false;
  }
  return true;
}

#ifdef VELLUMBOX_SSE2
// The first and last byte of the word, and the other byte each may be met as (itself when
// letter case does not apply).
struct Ends {
  __m128i first, firstOther, last, lastOther;
};

// Bit j set: position at + j has the word's first and last byte in place.
unsigned candidates(const char* s, qsizetype at, qsizetype k, const Ends& e) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + k - 1));
  const __m128i firstHit = _mm_or_si128(_mm_cmpeq_epi8(a, e.first), _mm_cmpeq_epi8(a, e.firstOther));
  const __m128i lastHit = _mm_or_si128(_mm_cmpeq_epi8(b, e.last), _mm_cmpeq_epi8(b, e.lastOther));
  return unsigned(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit)));
}

template <typename Compare>
bool confirm(const char* s, qsizetype at, unsigned mask, const char* w, qsizetype k) {
  for (; mask; mask &= mask - 1) {
    if (middleEqual<Compare>(s + at + std::countr_zero(mask), w, k)) return true;
  }
  return false;
}
#endif

template <typename Compare>
bool contains(QByteArrayView text, QByteArrayView word, char firstOther, char lastOther, bool slack) {
  const qsizetype n = text.size();
  const qsizetype k = word.size();
  if (k == 0) return true;
  if (k > n) return false;
  const char* s = text.data();
  const char* w = word.data();
  const qsizetype starts = n - k + 1;
#ifdef VELLUMBOX_SSE2
  const Ends ends{_mm_set1_epi8(w[0]), _mm_set1_epi8(firstOther), _mm_set1_epi8(w[k - 1]),
                  _mm_set1_epi8(lastOther)};
  if (starts >= 16) {
    qsizetype i = 0;
    for (; i + 16 <= starts; i += 16) {
      if (confirm<Compare>(s, i, candidates(s, i, k, ends), w, k)) return true;
    }
    // The last few positions: one more block that overlaps the one before.
    if (i < starts) return confirm<Compare>(s, starts - 16, candidates(s, starts - 16, k, ends), w, k);
    return false;
  }
  // A short text (an application's name, a short copy): one block, with the positions past
  // the last possible start masked off, read in place when the text has room after it and
  // from a padded copy otherwise.
  if (slack) {
    const unsigned mask = candidates(s, 0, k, ends) & ((1u << starts) - 1);
    return confirm<Compare>(s, 0, mask, w, k);
  }
  constexpr qsizetype kShort = 48;
  if (n <= kShort - 16) {
    char padded[kShort] = {};
    std::memcpy(padded, s, size_t(n));
    const unsigned mask = candidates(padded, 0, k, ends) & ((1u << starts) - 1);
    return confirm<Compare>(padded, 0, mask, w, k);
  }
#endif
  for (qsizetype i = 0; i < starts; ++i) {
    if (Compare::same(s[i], w[0]) && Compare::same(s[i + k - 1], w[k - 1]) &&
        middleEqual<Compare>(s + i, w, k))
      return true;
  }
  return false;
}

}  // namespace

bool containsBytes(QByteArrayView text, QByteArrayView word, bool slack) {
  if (word.size() == 1) return std::memchr(text.data(), word[0], size_t(text.size())) != nullptr;
  return word.isEmpty() || contains<Exact>(text, word, word.front(), word.back(), slack);
}

bool containsFoldingAscii(QByteArrayView text, QByteArrayView word) {
  return word.isEmpty() ||
         contains<FoldingAscii>(text, word, asciiUpper(word.front()), asciiUpper(word.back()), false);
}

void BytePairs::add(QByteArrayView text, bool foldAscii) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const qsizetype n = text.size();
  if (n < 2) return;
  auto byte = [p, foldAscii](qsizetype i) -> unsigned {
    const unsigned c = p[i];
    return foldAscii && c - 'A' < 26u ? c | 0x20 : c;
  };
  auto bucket = [](unsigned previous, unsigned c) { return ((previous << 8 | c) * 0x9E3779B1u) >> 24; };
  // Four sets filled in turn and merged at the end: each update then waits on no other.
  quint64 bits[4][4] = {};
  unsigned previous = byte(0);
  qsizetype i = 1;
  for (; i + 4 <= n; i += 4) {
    const unsigned a = byte(i), b = byte(i + 1), c = byte(i + 2), d = byte(i + 3);
    const unsigned ka = bucket(previous, a), kb = bucket(a, b), kc = bucket(b, c), kd = bucket(c, d);
    bits[0][ka >> 6] |= quint64(1) << (ka & 63);
    bits[1][kb >> 6] |= quint64(1) << (kb & 63);
    bits[2][kc >> 6] |= quint64(1) << (kc & 63);
    bits[3][kd >> 6] |= quint64(1) << (kd & 63);
    previous = d;
  }
  for (; i < n; ++i) {
    const unsigned c = byte(i);
    const unsigned k = bucket(previous, c);
    bits[0][k >> 6] |= quint64(1) << (k & 63);
    previous = c;
  }
  for (int w = 0; w < 4; ++w) m_bits[w] |= bits[0][w] | bits[1][w] | bits[2][w] | bits[3][w];
}
