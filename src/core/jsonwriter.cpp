#include "core/jsonwriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/simd.h"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Which ASCII bytes need more than a copy: controls, '"', '\\', '<', '>', '&'.
constexpr std::array<bool, 128> kNeedsEscape = [] {
  std::array<bool, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = t['\\'] = t['<'] = t['>'] = t['&'] = true;
  return t;
}();

// The two-character escape of an ASCII character, or null when it takes the \u00XX form.
const char* shortEscape(char16_t c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default:
      return nullptr;
  }
}

// Writes the escape of an ASCII character that needs one (kNeedsEscape) at o, at most six
// bytes; returns the end of what it wrote.
inline char* putEscapedAscii(char* o, unsigned char c) {
  if (const char* esc = shortEscape(c)) {
    *o++ = esc[0];
    *o++ = esc[1];
  } else {
    *o++ = '\\', *o++ = 'u', *o++ = '0', *o++ = '0', *o++ = kHex[c >> 4], *o++ = kHex[c & 15];
  }
  return o;
}

// Writes "\u2028" or "\u2029" at o; returns the end of it.
inline char* putLineSeparator(char* o, bool paragraph) {
  *o++ = '\\', *o++ = 'u', *o++ = '2', *o++ = '0', *o++ = '2', *o++ = paragraph ? '9' : '8';
  return o;
}

void appendEscapedAscii(QByteArray& out, unsigned char c) {
  char u[6];
  out.append(u, putEscapedAscii(u, c) - u);
}

void appendCodePoint(QByteArray& out, char32_t cp) {
  if (cp == 0x2028) {
    out += "\\u2028";
  } else if (cp == 0x2029) {
    out += "\\u2029";
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at p (at most left bytes), or 0 when it is invalid.
int validSequence(const unsigned char* p, qsizetype left, char32_t* cp) {
  const unsigned char b = p[0];
  int n;
  char32_t v, min;
  if (b >= 0xC2 && b <= 0xDF)
    n = 2, v = b & 0x1F, min = 0x80;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 3, v = b & 0x0F, min = 0x800;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 4, v = b & 0x07, min = 0x10000;
  else
    return 0;
  if (left < n) return 0;
  for (int i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[i] & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

}  // namespace

void appendString(QByteArray& out, QStringView text) {
  // Converts and escapes in one pass straight into the buffer, a block at a time, with
  // room for the longest form of every unit (six bytes, "\u001f").
  constexpr qsizetype kBlock = 16384;
  qsizetype at = out.size();
  out.resize(at + 1);
  out.data()[at++] = '"';
  const char16_t* p = text.utf16();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char16_t* const blockEnd = p + std::min<qsizetype>(end - p, kBlock);
    out.resize(at + (blockEnd - p) * 6 + 6);
    char* const start = out.data();
    char* o = start + at;
    while (p < blockEnd) {
      const char16_t c = *p++;
      if (c < 0x80) {
        if (!kNeedsEscape[c]) {
          *o++ = char(c);
          continue;
        }
        o = putEscapedAscii(o, static_cast<unsigned char>(c));
      } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (c == 0x2028 || c == 0x2029) {
        o = putLineSeparator(o, c == 0x2029);
      } else if (!QChar::isSurrogate(c)) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
      } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
        // A pair may straddle the block boundary: the block has room for it.
        const char32_t cp = QChar::surrogateToUcs4(c, *p++);
        *o++ = char(0xF0 | (cp >> 18));
        *o++ = char(0x80 | ((cp >> 12) & 0x3F));
        *o++ = char(0x80 | ((cp >> 6) & 0x3F));
        *o++ = char(0x80 | (cp & 0x3F));
      } else {
        *o++ = char(0xEF), *o++ = char(0xBF), *o++ = char(0xBD);  // lone surrogate: U+FFFD
      }
    }
    at = o - start;
  }
  out.resize(at + 1);
  out.data()[at] = '"';
}

void appendString(QByteArray& out, QByteArrayView utf8) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p < 0x80 && !kNeedsEscape[*p]) ++p;
    if (p > run) out.append(reinterpret_cast<const char*>(run), p - run);
    if (p == end) break;
    if (*p < 0x80) {
      appendEscapedAscii(out, *p++);
      continue;
    }
    char32_t cp = 0;
    const int n = validSequence(p, end - p, &cp);
    if (n == 0) {
      // One replacement per invalid byte, then resynchronise on the next.
      appendCodePoint(out, 0xFFFD);
      ++p;
    } else if (cp == 0x2028 || cp == 0x2029) {
      appendCodePoint(out, cp);
      p += n;
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  out += '"';
}

void appendValidString(QByteArray& out, QByteArrayView utf8) {
  // Like the UTF-16 writer: a block at a time, with room for the longest form of every byte.
  constexpr qsizetype kBlock = 16384;
  qsizetype at = out.size();
  out.resize(at + 1);
  out.data()[at++] = '"';
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  while (p < end) {
    const unsigned char* const blockEnd = p + std::min<qsizetype>(end - p, kBlock);
    out.resize(at + (blockEnd - p) * 6 + 16);
    char* const start = out.data();
    char* o = start + at;
    while (p < blockEnd) {
#ifdef VELLUMBOX_SSE2
      if (blockEnd - p >= 16) {
        // Sixteen bytes at a time up to the next one that needs more than a copy: a
        // control character, one of "\"\\<>&", or 0xE2, which may begin U+2028 or U+2029.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i special =
            _mm_cmplt_epi8(_mm_xor_si128(v, _mm_set1_epi8(char(0x80))), _mm_set1_epi8(char(0xA0)));
        for (char c : {'"', '\\', '<', '>', '&', char(0xE2)})
          special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
        const unsigned mask = unsigned(_mm_movemask_epi8(special));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        const int plain = mask ? std::countr_zero(mask) : 16;
        o += plain;
        p += plain;
        if (plain == 16) continue;
      }
#endif
      const unsigned char c = *p;
      if (c < 0x80 && kNeedsEscape[c]) {
        o = putEscapedAscii(o, c);
        ++p;
      } else if (c == 0xE2 && end - p >= 3 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
        o = putLineSeparator(o, p[2] == 0xA9);
        p += 3;  // may end past the block: its room covers that
      } else {
        *o++ = char(c);
        ++p;
      }
    }
    at = o - start;
  }
  out.resize(at + 1);
  out.data()[at] = '"';
}

}  // namespace json
