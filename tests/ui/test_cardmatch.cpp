// Why a card matched: with search words, the card shows the part of its text, address or
// file list that holds the first match and highlights every match it shows; a match only
// in the application's name shows in the header's tooltip and the accessible description.

#include "panelfixture.h"

#include <QAccessible>
#include <QTest>

namespace {

// Forty numbered lines, with extra on the line of that number.
QString fortyLines(int withExtraAt, const QString& extra) {
  QStringList out;
  for (int i = 1; i <= 40; ++i) out << QStringLiteral("line %1%2").arg(i).arg(i == withExtraAt ? extra : QString());
  return out.join(u'\n');
}

Item withKind(Item item, const QString& kindWord) {
  item.Kind = kindWord;
  return item;
}

}  // namespace

class TestCardMatch : public QObject {
  Q_OBJECT

private slots:
  void shown_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // files: one path per line
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("block");           // the text checked, by its place in the card
    QTest::addColumn<QString>("startsWith");  // that text's start
    QTest::addColumn<QStringList>("marked");  // every highlighted part, in order
    const QString longLink = u"https://www.example.com/"_qs + QString(400, u'a') + u"/needle"_qs;
    QStringList files;
    for (const char* name : {"one", "two", "three", "four", "five", "six", "seventh"})
      files << QStringLiteral("/data/%1.txt").arg(QLatin1String(name));
    QTest::newRow("match in the first lines")
        << "bottom" << kind::Text << u"alpha café\nbeta"_qs << "cafe" << 0 << "alpha" << QStringList{u"café"_qs};
    QTest::newRow("match in line 40, strip") << "bottom" << kind::Text << fortyLines(40, u" needle"_qs) << "needle"
                                             << 0 << u"…line 40 needle"_qs << QStringList{"needle"};
    QTest::newRow("match in line 40, sidebar") << "right" << kind::Text << fortyLines(40, u" Café"_qs) << "CAFE" << 0
                                               << u"…line 40 Café"_qs << QStringList{u"Café"_qs};
    QTest::newRow("several words, every match")
        << "right" << kind::Text << u"red green red"_qs << "red green" << 0 << "red"
        << QStringList{"red", "green", "red"};
    QTest::newRow("link host and address") << "bottom" << kind::Link << u"https://example.com/x"_qs << "example" << 0
                                           << "example.com" << QStringList{"example", "example"};
    QTest::newRow("link, match past the cut address")
        << "bottom" << kind::Link << longLink << "needle" << 1 << u"…"_qs << QStringList{"needle"};
    QTest::newRow("files, the seventh path") << "bottom" << kind::Files << files.join(u'\n') << "seventh" << 0
                                             << "seventh.txt" << QStringList{"seventh"};
    QTest::newRow("files, a folder in the first") << "right" << kind::Files << files.join(u'\n') << "data" << 0
                                                  << "one.txt" << QStringList(5, "data");
  }
  void shown() {
    QFETCH(QString, placement);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(int, block);
    QFETCH(QString, startsWith);
    QFETCH(QStringList, marked);
    PanelFixture f(placement, placement == u"bottom" ? QSize(1280, 360) : QSize(380, 780));
    Item item = withKind(textItem(text), kind);
    if (kind == kind::Files) item.Files = text.split(u'\n');
    const QString id = f.add(std::move(item));
    f.view->query = query;
    f.settle();
    Card* card = f.view->cards.value(id);
    QVERIFY(card);
    const QStringList texts = card->bodyTexts();
    QVERIFY2(texts.value(block).startsWith(startsWith), qPrintable(texts.value(block).left(60)));
    const QList<QList<MatchRange>> ranges = card->bodyHighlights();
    QStringList found;
    for (qsizetype i = 0; i < texts.size(); ++i)
      for (const MatchRange& r : ranges.value(i)) found << texts[i].mid(r.start, r.length);
    QCOMPARE(found, marked);
    QVERIFY(!card->matchesOnlyTheApp());

    // With the search emptied the same card shows its opening, unmarked.
    f.view->query = QString();
    f.settle();
    QVERIFY(!card->bodyTexts().value(0).startsWith(u'…'));
    for (const QList<MatchRange>& r : card->bodyHighlights()) QVERIFY(r.isEmpty());
  }

  // Found only by the application's name: the tooltip marks the name, escaped, and the
  // accessible description says why the card is there.
  void onlyTheAppsName() {
    PanelFixture f;
    Item item = textItem(QStringLiteral("nothing of it here"));
    item.Source.Name = QStringLiteral("Term <b>inal</b>");
    const QString id = f.add(std::move(item));
    f.view->query = QStringLiteral("term");
    f.settle();
    Card* card = f.view->cards.value(id);
    QVERIFY(card && card->matchesOnlyTheApp());
    const QString tip = card->headerTooltip();
    QVERIFY2(tip.contains(u">Term</span> &lt;b&gt;inal&lt;/b&gt;"), qPrintable(tip));
    QVERIFY2(tip.startsWith(u"<span style=\"white-space:pre\">Copied from "), qPrintable(tip));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Found by the name of its app, Term <b>inal</b>"));

    f.view->query = QStringLiteral("here");
    f.settle();
    QVERIFY(!card->matchesOnlyTheApp());
    QCOMPARE(a->text(QAccessible::Description), QString());
    QVERIFY(!card->headerTooltip().contains(u"background-color"));
  }
};

QTEST_MAIN(TestCardMatch)
#include "test_cardmatch.moc"
