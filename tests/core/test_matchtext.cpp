// Where a search's words show in a card's text: the ranges to highlight, folded as the
// search folds, and where a preview starts so that the first match is in sight.

#include "core/matchtext.h"
#include "core/search.h"

#include <QTest>

using Ranges = QList<MatchRange>;
Q_DECLARE_METATYPE(MatchRange)

namespace {

// Forty numbered lines, with extra on the line of that number.
QString lines(int withExtraAt, const QString& extra) {
  QStringList out;
  for (int i = 1; i <= 40; ++i) out << QStringLiteral("line %1%2").arg(i).arg(i == withExtraAt ? extra : QString());
  return out.join(u'\n');
}

}  // namespace

class TestMatchText : public QObject {
  Q_OBJECT

private slots:
  void ranges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Ranges>("ranges");
    QTest::newRow("accent in the text") << u"Café au lait"_qs << "cafe" << Ranges{{0, 4}};
    QTest::newRow("accent in the query") << u"cafe"_qs << u"CAFÉ"_qs << Ranges{{0, 4}};
    QTest::newRow("decomposed accent stays whole") << u"Cafe\u0301 noir"_qs << "cafe" << Ranges{{0, 5}};
    QTest::newRow("several words, each place") << u"Café au lait, au revoir"_qs << "lait au"
                                               << Ranges{{5, 2}, {8, 4}, {14, 2}};
    QTest::newRow("overlapping words merge") << "abcdef"
                                             << "abc cde" << Ranges{{0, 5}};
    QTest::newRow("touching occurrences merge") << "abab ab"
                                                << "ab" << Ranges{{0, 4}, {5, 2}};
    QTest::newRow("after a surrogate pair") << u"😀 España"_qs << "espana" << Ranges{{3, 6}};
    QTest::newRow("no decomposition, no match") << u"łódź"_qs << "lodz" << Ranges{};
    QTest::newRow("no words") << "anything"
                              << "  " << Ranges{};
  }
  void ranges() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(Ranges, ranges);
    QCOMPARE(matchRanges(text, queryWords(query)), ranges);
  }

  // The opening of the text while the match is in it; else from the line that holds the
  // first match, or a word shortly before it on a long line.
  void previewStart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("startsWith");  // the text from the chosen start
    QTest::newRow("match in the first lines") << lines(2, u" cafe"_qs) << "cafe" << 60 << "line 1\n";
    QTest::newRow("match in line 40") << lines(40, u" cafe"_qs) << "cafe" << 60 << "line 40 cafe";
    QTest::newRow("accent-insensitive, line 40") << lines(40, u" Café"_qs) << "cafe" << 60 << u"line 40 Café"_qs;
    QTest::newRow("only in the app's name") << lines(0, {}) << "terminal" << 60 << "line 1\n";
    QTest::newRow("the earliest of the words") << lines(30, u" zz"_qs) + u"\nyy"_qs << "yy zz" << 60
                                               << "line 30 zz";
    QTest::newRow("long line: a word before the match")
        << QString(u"word "_qs.repeated(100) + u"needle"_qs) << "needle" << 200 << "word word word";
  }
  void previewStart() {
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, shown);
    QFETCH(QString, startsWith);
    const qsizetype start = ::previewStart(text, queryWords(query), shown);
    QVERIFY2(text.mid(start).startsWith(startsWith), qPrintable(text.mid(start, 40)));
    if (query == u"needle") {
      QVERIFY(text.size() - start <= 6 + 40);
      QVERIFY(text.mid(start).contains(u"needle"));
    }
  }
};

QTEST_APPLESS_MAIN(TestMatchText)
#include "test_matchtext.moc"
