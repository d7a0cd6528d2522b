#pragma once
// Substring tests over bytes, tuned for short words in texts of a few hundred to a few
// thousand bytes: sixteen positions at a time are tested for the word's first and last
// byte, and only those candidates are compared in full.

#include <QByteArrayView>
#include <QtGlobal>

// Room after the end of a text that vector scans may read (for a short text in one block).
constexpr qsizetype kScanSlack = 16;

// Whether word occurs in text. An empty word occurs everywhere. slack: the kScanSlack bytes
// after the text may be read.
bool containsBytes(QByteArrayView text, QByteArrayView word, bool slack = false);

// Whether word occurs in text once the text's ASCII capitals are lower-cased. word must
// hold no ASCII capital (a folded word never does).
bool containsFoldingAscii(QByteArrayView text, QByteArrayView word);

// Which pairs of neighbouring bytes occur in some texts, in 256 buckets: a word of two or
// more bytes can occur in them only if every pair of its own is there. Checked before a
// text is scanned, it spares most scans that would find nothing.
class BytePairs {
public:
  // Every pair: what a long text comes close to anyway, which spares working it out.
  static BytePairs all() {
    BytePairs p;
    for (quint64& w : p.m_bits) w = ~quint64(0);
    return p;
  }
  // Adds the pairs of text; foldAscii: as they are once ASCII capitals are lower-cased.
  void add(QByteArrayView text, bool foldAscii = false);
  // Whether every pair of other is also here.
  bool covers(const BytePairs& other) const {
    return ((m_bits[0] & other.m_bits[0]) == other.m_bits[0]) &
           ((m_bits[1] & other.m_bits[1]) == other.m_bits[1]) &
           ((m_bits[2] & other.m_bits[2]) == other.m_bits[2]) &
           ((m_bits[3] & other.m_bits[3]) == other.m_bits[3]);
  }

  friend bool operator==(const BytePairs&, const BytePairs&) = default;

private:
  quint64 m_bits[4] = {};
};
