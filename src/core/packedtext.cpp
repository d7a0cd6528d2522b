/*
 * Converts between UTF-16 and a UTF-8 form that also keeps lone surrogates. Packing takes two
 * passes, one to count bytes and notice lone surrogates, one to write into a buffer of exactly
 * that size. What was noticed then decides how a text is unpacked: as Latin-1 when it is all
 * ASCII, by a decoder of its own when it holds a lone surrogate, otherwise by Qt's UTF-8 decoder.
 */
#include "core/packedtext.h"

#include "core/simd.h"

namespace {

bool isHigh(char16_t c) {
  return c >= 0xD800 && c < 0xDC00;
}
bool isLow(char16_t c) {
  return c >= 0xDC00 && c < 0xE000;
}

#ifdef VELLUMBOX_SSE2
// Whether the 8 units at s are all ASCII.
bool asciiBlock(const char16_t* s, __m128i* v) {
  *v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  // The mask keeps the bits that only units of 0x80 and above have set, so all eight must come out
  // zero to fill the 16 result bits.
  return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(*v, _mm_set1_epi16(short(0xff80))),
                                           _mm_setzero_si128())) == 0xffff;
}
#endif

// The packed length of a text and whether it holds a lone surrogate.
qsizetype packedLength(const char16_t* s, qsizetype n, bool* lone) {
  // The cases here must match those in pack exactly, since pack writes without a bounds check into
  // a buffer of this size.
  qsizetype bytes = 0;
  qsizetype i = 0;
  while (i < n) {
#ifdef VELLUMBOX_SSE2
    __m128i v;
    if (i + 8 <= n && asciiBlock(s + i, &v)) {
      i += 8;
      bytes += 8;
      continue;
    }
#endif
    const char16_t c = s[i++];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (isHigh(c) && i < n && isLow(s[i])) {
      bytes += 4;
      ++i;
    } else {
      // Only ever set, never cleared: the caller must start it as false.
      if (isHigh(c) || isLow(c)) *lone = true;
      bytes += 3;
    }
  }
  return bytes;
}

void pack(const char16_t* s, qsizetype n, char* out) {
  qsizetype i = 0;
  while (i < n) {
#ifdef VELLUMBOX_SSE2
    __m128i v;
    if (i + 8 <= n && asciiBlock(s + i, &v)) {
      // Every unit is below 0x80, so narrowing with saturation changes none of them; the low 8
      // bytes are the 8 characters.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
      out += 8;
      i += 8;
      continue;
    }
#endif
    const char16_t c = s[i++];
    if (c < 0x80) {
      *out++ = char(c);
    } else if (c < 0x800) {
      *out++ = char(0xC0 | (c >> 6));
      *out++ = char(0x80 | (c & 0x3F));
    } else if (isHigh(c) && i < n && isLow(s[i])) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The index moves past
      // the low half here.
      const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
      *out++ = char(0xF0 | (cp >> 18));
      *out++ = char(0x80 | ((cp >> 12) & 0x3F));
      *out++ = char(0x80 | ((cp >> 6) & 0x3F));
      *out++ = char(0x80 | (cp & 0x3F));
    } else {
      *out++ = char(0xE0 | (c >> 12));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    }
  }
}

// Unpacks bytes that may hold lone surrogates (which QString::fromUtf8 would replace).
QString unpackWithSurrogates(const char* data, qsizetype size) {
  // No sequence yields more units than it has bytes, so size units are enough; the surplus is cut
  // off at the end.
  QString out(size, Qt::Uninitialized);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* end = p + size;
  // Whole sequences are read without checking end, so the bytes must stop at a sequence boundary,
  // as pack writes them and left cuts them.
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *o++ = b;
      p += 1;
    } else if (b < 0xE0) {
      *o++ = char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (b < 0xF0) {
      *o++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      const char32_t cp = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      p += 4;
    }
  }
  out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
  return out;
}

// Bytes in the sequence a lead byte starts.
int sequenceLength(unsigned char b) {
  // Valid for lead bytes only: a continuation byte would be taken for a two-byte lead.
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

}  // namespace

QByteArray packUtf16(QStringView text) {
  bool lone = false;
  const qsizetype bytes = packedLength(text.utf16(), text.size(), &lone);
  QByteArray out(bytes, Qt::Uninitialized);
  pack(text.utf16(), text.size(), out.data());
  return out;
}

PackedText::PackedText(QStringView text) {
  const qsizetype bytes = packedLength(text.utf16(), text.size(), &m_lone);
  m_units = text.size();
  // Every non-ASCII character takes more bytes than units (a pair: 4 against 2), so the counts
  // agree only when all is ASCII. An empty text counts as ASCII.
  m_ascii = bytes == m_units;
  if (text.isEmpty()) return;
  m_bytes = QByteArray(bytes, Qt::Uninitialized);
  pack(text.utf16(), text.size(), m_bytes.data());
}

PackedText PackedText::fromUtf8(QByteArray utf8) {
  PackedText t;
  // UTF-16 units: one per sequence, two for the four-byte ones. Sequences start at every
  // byte that is not a continuation byte (10xxxxxx).
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.constData());
  const qsizetype n = utf8.size();
  qsizetype units = 0;
  qsizetype i = 0;
#ifdef VELLUMBOX_SSE2
  // Per byte lane, how many sequence starts and four-byte leads were seen (as signed bytes,
  // continuation bytes are -128..-65 and four-byte leads -16..-9), summed before a lane
  // could pass 255.
  while (i + 16 <= n) {
    __m128i counts = _mm_setzero_si128();
    // A four-byte lead adds 2 to its lane, so 127 rounds reach at most 254.
    for (int k = 0; k < 127 && i + 16 <= n; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i starts = _mm_cmpgt_epi8(v, _mm_set1_epi8(-65));
      const __m128i fours =
          _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, _mm_setzero_si128()));
      // A matching lane holds -1, so subtracting the masks counts up.
      counts = _mm_sub_epi8(_mm_sub_epi8(counts, starts), fours);
    }
    // Adds up the lanes into two sums, one for each 8-byte half.
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    units += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  // Takes the tail of under 16 bytes, or everything without SSE2. A one-byte letter followed by a
  // four-byte sequence gives 1 + 2 = 3 units.
  for (; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) ++units;
    if (p[i] >= 0xF0) ++units;
  }
  t.m_units = units;
  t.m_ascii = units == n;
  if (n) t.m_bytes = std::move(utf8);
  return t;
}

QString PackedText::toString() const {
  if (m_ascii) return QString::fromLatin1(m_bytes);
  if (m_lone) return unpackWithSurrogates(m_bytes.constData(), m_bytes.size());
  return QString::fromUtf8(m_bytes);
}

QString PackedText::left(qsizetype n) const {
  if (n >= m_units || n < 0) return toString();
  if (n == 0) return QString();
  if (m_ascii) return QString::fromLatin1(m_bytes.constData(), n);
  const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData());
  qsizetype units = 0;
  qsizetype i = 0;
  // May overshoot by one unit when n falls inside a pair: for a letter and a pair with n = 2,
  // units goes 1, 3 and i ends at 5, a whole sequence.
  while (units < n) {
    const int length = sequenceLength(p[i]);
    units += length == 4 ? 2 : 1;
    i += length;
  }
  QString out =
      m_lone ? unpackWithSurrogates(m_bytes.constData(), i) : QString::fromUtf8(m_bytes.constData(), i);
  out.truncate(n);  // a pair cut in two keeps its first half, as with QString::left
  return out;
}

qsizetype PackedText::codePoints() const {
  if (m_ascii) return m_units;
  // One per sequence: every byte that does not continue one begins one.
  qsizetype n = 0;
  for (const char c : m_bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

QByteArray PackedText::toUtf8() const {
  // With a lone surrogate the stored bytes are not valid UTF-8, so they go through UTF-16 to have
  // it replaced.
  return m_lone ? toString().toUtf8() : m_bytes;
}
