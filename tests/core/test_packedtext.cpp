/*
 * Holds PackedText to QString: whatever goes in must come back unit for unit, and sizes, prefixes
 * and UTF-8 must agree with what QString gives. Texts with lone surrogates take part in the first
 * checks of roundTrip, while the exact UTF-8 comparisons and reading back through fromUtf8 are for
 * valid texts only. unitsCounted then grows a mixed text step by step to test the counting of
 * units from UTF-8.
 */
#include "core/packedtext.h"

#include <QList>
#include <QTest>

namespace {

// Builds a string from raw UTF-16 units, so that it can hold surrogate halves without a partner.
QString units(std::initializer_list<char16_t> list) {
  return QString::fromUtf16(list.begin(), qsizetype(list.size()));
}

}  // namespace

class TestPackedText : public QObject {
  Q_OBJECT
private slots:
  // Whatever a QString holds comes back unchanged, whole and in part, from its packed form,
  // which is plain UTF-8 wherever the text is valid.
  void roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QString() << true;
    // The length is given because the zero would otherwise end the string: five letters, the zero,
    // five letters and the line break make 12.
    QTest::newRow("ascii, with a zero") << QString::fromLatin1("Hello\0world\n", 12) << true;
    QTest::newRow("ascii, longer than a block")
        << QStringLiteral("The quick brown fox jumps over 13 lazy dogs") << true;
    QTest::newRow("latin") << QStringLiteral("Café, España, Łódź, straße") << true;
    QTest::newRow("two and three bytes") << QStringLiteral("Ελλάδα Привет 東京 한국 \u2028") << true;
    QTest::newRow("outside the basic plane") << QStringLiteral("a😀b𐐀\U0010FFFF") << true;
    QTest::newRow("lone first half") << units({u'a', 0xD83D, u'b'}) << false;
    QTest::newRow("lone second half at the start") << units({0xDE00, u'x', u'y', u'z'}) << false;
    QTest::newRow("lone first half at the end") << units({u'x', 0xD800}) << false;
    QTest::newRow("halves in the wrong order") << units({0xDE00, 0xD83D}) << false;
    // Only the second and third units form a pair; the halves around them must stay alone and not
    // be joined with it.
    QTest::newRow("a pair among lone halves") << units({0xDC00, 0xD83D, 0xDE00, 0xD800, u'e', 0xE9}) << false;
  }
  void roundTrip() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const PackedText packed(text);
    QCOMPARE(packed.toString(), text);
    QVERIFY(packed == text);
    QCOMPARE(packed.size(), text.size());
    QCOMPARE(packed.codePoints(), qsizetype(text.toUcs4().size()));
    QCOMPARE(packed.isEmpty(), text.isEmpty());
    QCOMPARE(packed.hasLoneSurrogates(), !valid);
    // For lone halves this is not the packed form: toUtf8 must replace them just as QString does,
    // whereas bytes() keeps them recoverable.
    QCOMPARE(packed.toUtf8(), text.toUtf8());
    QCOMPARE(packUtf16(text), packed.bytes());
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    QCOMPARE(packed.isAscii(), ascii);
    // Runs one step past both ends, where QString::left returns the whole text, and also cuts
    // between the halves of a pair.
    for (qsizetype n = -1; n <= text.size() + 1; ++n) QCOMPARE(packed.left(n), text.left(n));
    if (!valid) return;
    QCOMPARE(packed.bytes(), text.toUtf8());
    const PackedText read = PackedText::fromUtf8(text.toUtf8());
    QVERIFY(read == packed);
    QCOMPARE(read.size(), text.size());
    QCOMPARE(read.isAscii(), ascii);
    QCOMPARE(read.toString(), text);
  }

  // Read from UTF-8 of every length, the text counts its UTF-16 units right, including the
  // bytes after the last full block of sixteen.
  void unitsCounted() {
    const QString pattern = QStringLiteral("aé東😀");
    QString text;
    for (int i = 0; i < 64; ++i) {
      text += pattern[i % pattern.size()];
      // A text ending in a first half is not valid yet; the next round adds its partner. The five
      // units of the pattern take 1 + 2 + 3 + 4 bytes, so the byte length ends at many different
      // places in a block.
      if (text.back().isHighSurrogate()) continue;
      const PackedText read = PackedText::fromUtf8(text.toUtf8());
      QCOMPARE(read.size(), text.size());
      QCOMPARE(read.toString(), text);
    }
  }
};

QTEST_GUILESS_MAIN(TestPackedText)
#include "test_packedtext.moc"
