#include "core/search.h"

#include <QTest>

namespace {

// The folding rule written plainly with the toolkit's own Unicode tables, one code point at
// a time: decompose, drop non-spacing marks, recompose, lower-case each character.
QString plainFold(const QString& text) {
  const QList<uint> decomposed = text.normalized(QString::NormalizationForm_D).toUcs4();
  QString kept;
  for (uint c : decomposed) {
    if (QChar::category(char32_t(c)) != QChar::Mark_NonSpacing)
      kept += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
  }
  QString folded;
  for (uint c : kept.normalized(QString::NormalizationForm_C).toUcs4()) {
    const char32_t lower = QChar::toLower(char32_t(c));
    folded += QString::fromUcs4(&lower, 1);
  }
  return folded;
}

ItemPtr makeItem(QString kindName, QString text, QString app, QStringList paths = {}) {
  Item item;
  item.ID = QString::number(qHash(text + app));
  item.Kind = std::move(kindName);
  item.Text = std::move(text);
  item.Files = std::move(paths);
  item.Source.Name = std::move(app);
  // What the search must not look at.
  item.HTML = QStringLiteral("<b>markup</b>");
  item.Source.ID = QStringLiteral("c:\\apps\\hidden.exe");
  item.Source.Path = QStringLiteral("C:\\Apps\\hidden.exe");
  if (item.Kind == kind::Image) item.Image = QStringLiteral("7f3a9c.png");
  item.search = searchKey(item);
  return std::make_shared<const Item>(std::move(item));
}

// A small history, newest first.
const QList<ItemPtr>& history() {
  static const QList<ItemPtr> items = {
      makeItem(kind::Text, QStringLiteral("Café au lait"), QStringLiteral("Notes")),    // 0
      makeItem(kind::Text, QStringLiteral("cafe"), QStringLiteral("Editor")),           // 1
      makeItem(kind::Text, QStringLiteral("España 2024"), QStringLiteral("Browser")),   // 2
      makeItem(kind::Text, QStringLiteral("Garcon!"), QStringLiteral("Mail")),          // 3
      makeItem(kind::Text, QStringLiteral("Report draft"), QStringLiteral("Word")),     // 4
      makeItem(kind::Text, QStringLiteral("Meeting minutes"), QStringLiteral("Word")),  // 5
      makeItem(kind::Files, QStringLiteral("/home/ana/Projects/plan.pdf"), QStringLiteral("Files"),
               {QStringLiteral("/home/ana/Projects/plan.pdf")}),                            // 6
      makeItem(kind::Image, QString(), QStringLiteral("Paint")),                            // 7
      makeItem(kind::Text, QStringLiteral("łódź æther straße"), QStringLiteral("Editor")),  // 8
      makeItem(kind::Text, QStringLiteral("İstanbul ǅemal"), QStringLiteral("Chat")),       // 9
      makeItem(kind::Text, QStringLiteral("Zoom meeting at ten, Room B; QUIZ on Tuesday"),
               QStringLiteral("Calendar")),  // 10
  };
  return items;
}

QList<ItemPtr> pick(const QList<int>& indexes) {
  QList<ItemPtr> items;
  for (int i : indexes) items.append(history().at(i));
  return items;
}

}  // namespace

class TestSearch : public QObject {
  Q_OBJECT
private slots:
  // The query as typed, through queryWords and the scan the store runs, over real search
  // texts: the found items are the stored pointers, in history order.
  void search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("found");
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("blanks") << " \t  " << all;
    QTest::newRow("unicode blanks") << "\u00a0\u3000\u2028" << all;
    QTest::newRow("accent in text") << "cafe" << QList<int>{0, 1};
    QTest::newRow("accent and case in query") << "CAFÉ" << QList<int>{0, 1};
    QTest::newRow("tilde") << "espana" << QList<int>{2};
    QTest::newRow("cedilla in query") << "garçon" << QList<int>{3};
    QTest::newRow("any word order") << "lait cafe" << QList<int>{0};
    QTest::newRow("surrounding blanks") << "  lait\tcafe " << QList<int>{0};
    QTest::newRow("two words") << "au lait" << QList<int>{0};
    QTest::newRow("no skipped blanks") << "aulait" << QList<int>{};
    QTest::newRow("every word needed") << "cafe tea" << QList<int>{};
    QTest::newRow("overlapping words") << "caf cafe afe" << QList<int>{0, 1};
    QTest::newRow("text and app apart") << "lait notes" << QList<int>{0};
    QTest::newRow("not across text and app") << "laitnotes" << QList<int>{};
    QTest::newRow("not across text and path") << "pdf/home" << QList<int>{};
    QTest::newRow("not across path and app") << "pdffiles" << QList<int>{};
    QTest::newRow("app name") << "word" << QList<int>{4, 5};
    QTest::newRow("app name and text") << "WORD draft" << QList<int>{4};
    QTest::newRow("folder name") << "projects" << QList<int>{6};
    QTest::newRow("path prefix") << "/home/ana" << QList<int>{6};
    QTest::newRow("file name") << "plan.pdf" << QList<int>{6};
    QTest::newRow("image by app") << "paint" << QList<int>{7};
    QTest::newRow("image file name not searched") << "7f3a9c" << QList<int>{};
    QTest::newRow("html not searched") << "markup" << QList<int>{};
    QTest::newRow("source path not searched") << "hidden" << QList<int>{};
    QTest::newRow("stroke l kept") << "lodz" << QList<int>{};
    QTest::newRow("stroke l") << "ŁÓDŹ" << QList<int>{8};
    QTest::newRow("ae ligature kept") << "aether" << QList<int>{};
    QTest::newRow("ae ligature") << "Æther" << QList<int>{8};
    QTest::newRow("sharp s kept") << "strasse" << QList<int>{};
    QTest::newRow("sharp s") << "straße" << QList<int>{8};
    QTest::newRow("dotted capital I") << "istanbul" << QList<int>{9};
    QTest::newRow("titlecase digraph") << "ǆemal" << QList<int>{9};
    QTest::newRow("uppercase digraph") << "ǄEMAL" << QList<int>{9};
    QTest::newRow("capitals in a long text") << "zoom quiz room" << QList<int>{10};
    QTest::newRow("capitals in a long text and query") << "Zoom QUIZ" << QList<int>{10};
  }
  void search() {
    QFETCH(QString, query);
    QFETCH(QList<int>, found);
    QCOMPARE(filterItems(history(), queryWords(query)), pick(found));
  }

  void searchKeyLayout() {
    const ItemPtr files = history().at(6);
    QCOMPARE(files->search,
             QStringLiteral("/home/ana/projects/plan.pdf\n/home/ana/projects/plan.pdf\nfiles"));
    Item unnamed;
    unnamed.Text = QStringLiteral("Añejo");
    QCOMPARE(searchKey(unnamed), QStringLiteral("anejo\n"));
  }

  // Folding one text: the cases where ASCII, ICU and the lower-case step meet.
  void foldForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << "Hello, World 42"
                           << "hello, world 42";
    QTest::newRow("precomposed") << "ÀÉÎÕÜ Ñ Ç"
                                 << "aeiou n c";
    QTest::newRow("decomposed after ascii") << "Cafe\u0301 n\u0303"
                                            << "cafe n";
    QTest::newRow("marks only") << "\u0301\u0308"
                                << "";
    QTest::newRow("not decomposable") << "Łł Ææ ß Øø"
                                      << "łł ææ ß øø";
    QTest::newRow("dotted capital I") << "İ"
                                      << "i";
    QTest::newRow("titlecase digraph") << "ǅ"
                                       << "ǆ";
    QTest::newRow("greek") << "Ἀθῆναι"
                           << "αθηναι";
    QTest::newRow("hangul stays composed") << "한국"
                                           << "한국";
    QTest::newRow("jamo recomposed") << "\u1112\u1161\u11ab"
                                     << "한";
    QTest::newRow("ohm sign") << "\u2126"
                              << "ω";
    QTest::newRow("compatibility kept") << "ﬁ ①"
                                        << "ﬁ ①";
    QTest::newRow("cjk compatibility") << "\uf900"
                                       << "\u8c48";
    QTest::newRow("supplementary") << "\U00010400\U0001D400"
                                   << "\U00010428\U0001D400";
    const char16_t lone[] = {u'A', 0xd800, u'B', 0xdc00};
    const char16_t loneFolded[] = {u'a', 0xd800, u'b', 0xdc00};
    QTest::newRow("lone surrogate") << QString::fromUtf16(lone, 4) << QString::fromUtf16(loneFolded, 4);
  }
  void foldForms() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(fold(text), folded);
  }

  // Long ASCII texts are lower-cased several characters at a time: every capital, at every
  // place in such a block and on both sides of its ends, folds as the plain rule says. The
  // prefix moves the blocks against the text.
  void foldCapitalsEverywhere_data() {
    QTest::addColumn<QString>("prefix");
    QTest::newRow("ascii") << "";
    QTest::newRow("after one accented letter") << "é";
    QTest::newRow("after three wide characters") << "東京ß";
    QTest::newRow("after a capital accent") << "É";
  }
  void foldCapitalsEverywhere() {
    QFETCH(QString, prefix);
    const QString body = QStringLiteral("the quick brown fox, 0123456789 @[`{ jumps over");
    for (char16_t letter = u'@'; letter <= u'['; ++letter) {  // A to Z and the neighbours
      for (qsizetype at = 0; at < body.size(); ++at) {
        QString text = prefix + body;
        text[prefix.size() + at] = QChar(letter);
        QString lastToo = text;
        lastToo[lastToo.size() - 1] = QChar(letter);
        for (const QString& t : {text, lastToo}) {
          const QString folded = fold(t);
          if (folded != plainFold(t))
            QFAIL(qPrintable(QStringLiteral("fold(\"%1\") = \"%2\"").arg(t, folded)));
          Item item;
          item.Text = t;
          if (searchKey(item) != plainFold(t) + u'\n')
            QFAIL(qPrintable(QStringLiteral("searchKey of \"%1\"").arg(t)));
        }
      }
    }
  }

  // A large text (20 MB) with long stretches both with and without ASCII folds whole and
  // right up to its last character.
  void foldLargeText() {
    const QString line = QStringLiteral("Déjà VU, ÇA va? 東京 İ\n");
    const QString lineFolded = QStringLiteral("deja vu, ca va? 東京 i\n");
    // Long runs without ASCII, with characters that need the full normalisation (Hangul
    // syllables decompose into jamo and compose again, a decomposed accent goes).
    const QString wide = QStringLiteral("東京ÀÉ한국日本ε\u0301");
    const QString wideFolded = QStringLiteral("東京ae한국日本ε");
    QString text = QStringLiteral("START Ñ");
    QString expected = QStringLiteral("start n");
    for (int i = 0; i < 30; ++i) {
      text += line.repeated(12000) + wide.repeated(14000);
      expected += lineFolded.repeated(12000) + wideFolded.repeated(14000);
    }
    text += QStringLiteral("Ünïcode END\u0301");
    expected += QStringLiteral("unicode end");
    QVERIFY(text.size() * 2 > 20'000'000);

    const QString folded = fold(text);
    QCOMPARE(folded.size(), expected.size());
    QCOMPARE(folded.left(40), expected.left(40));
    QCOMPARE(folded.right(40), expected.right(40));
    QVERIFY(folded == expected);
  }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "test_search.moc"
