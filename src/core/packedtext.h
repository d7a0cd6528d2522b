#pragma once
// A text kept as UTF-8: half the memory of UTF-16 for the mostly Latin texts a history
// holds, and the very bytes "items.json" and the content digest are made of. It turns into
// a QString wherever a caller needs one (implicitly, or through toString and left).
//
// Any QString can be packed and unpacked unchanged: a surrogate without its partner is
// kept as its own three-byte sequence (never valid UTF-8, so such a text is flagged and
// takes the slow paths).

#include <QByteArray>
#include <QString>
#include <QStringView>

class PackedText {
public:
  PackedText() = default;
  PackedText(QStringView text);  // NOLINT: a QString is a PackedText wherever one is wanted
  PackedText(const QString& text) : PackedText(QStringView(text)) {}

  // Valid UTF-8, as the JSON reader hands it out; the bytes are shared, not copied.
  static PackedText fromUtf8(QByteArray utf8);

  QString toString() const;
  operator QString() const { return toString(); }  // NOLINT: callers read a text as a QString
  // The first n UTF-16 units (all when n is negative), as QString::left gives them; only
  // those are decoded.
  QString left(qsizetype n) const;

  qsizetype size() const { return m_units; }  // in UTF-16 units, as QString::size
  // Characters, a pair counted once (a lone surrogate too).
  qsizetype codePoints() const;
  bool isEmpty() const { return m_units == 0; }
  bool isAscii() const { return m_ascii; }

  // What QString::toUtf8 gives for the text (a lone surrogate becomes "?").
  QByteArray toUtf8() const;
  // The stored bytes: UTF-8, with any lone surrogate as its own sequence.
  const QByteArray& bytes() const { return m_bytes; }
  bool hasLoneSurrogates() const { return m_lone; }

  friend bool operator==(const PackedText& a, const PackedText& b) { return a.m_bytes == b.m_bytes; }
  friend bool operator==(const PackedText& a, const QString& b) { return a.toString() == b; }

private:
  QByteArray m_bytes;
  qsizetype m_units = 0;
  bool m_ascii = true;
  bool m_lone = false;
};

// The packed bytes of a text (UTF-8, a lone surrogate as its own sequence), for texts that
// need no PackedText around them.
QByteArray packUtf16(QStringView text);
