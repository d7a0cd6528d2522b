#include "core/search.h"

#include <QTest>

#include <random>

namespace {

// The code points of a text; a surrogate without its partner stands for itself.
QList<char32_t> codePoints(const QString& text) {
  QList<char32_t> out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out.append(QChar::surrogateToUcs4(text[i], text[i + 1]));
      ++i;
    } else {
      out.append(text[i].unicode());
    }
  }
  return out;
}

QString fromCodePoint(char32_t c) {
  const char16_t units[] = {QChar::requiresSurrogates(c) ? QChar::highSurrogate(c) : char16_t(c),
                            QChar::lowSurrogate(c)};
  return QString::fromUtf16(units, QChar::requiresSurrogates(c) ? 2 : 1);
}

// The folding rule written plainly with the toolkit's own Unicode tables, one code point at
// a time: decompose, drop non-spacing marks, recompose, lower-case each character.
QString plainFold(const QString& text) {
  QString kept;
  for (char32_t c : codePoints(text.normalized(QString::NormalizationForm_D))) {
    if (QChar::category(c) != QChar::Mark_NonSpacing) kept += fromCodePoint(c);
  }
  QString folded;
  for (char32_t c : codePoints(kept.normalized(QString::NormalizationForm_C)))
    folded += fromCodePoint(QChar::toLower(c));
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
               QStringLiteral("Calendar")),                                       // 10
      makeItem(kind::Text, QStringLiteral("smile 😀 𐐀"), QStringLiteral("Chat")),  // 11
  };
  return items;
}

QList<ItemPtr> pick(const QList<int>& indexes) {
  QList<ItemPtr> items;
  for (int i : indexes) items.append(history().at(i));
  return items;
}

// Texts in several scripts, made of the characters folding treats in different ways:
// precomposed and decomposed accents, letters without decomposition, singletons,
// compositions the normal forms exclude, Hangul both ways, title case, characters outside
// the basic plane with and without case, and now and then a lone surrogate.
class TextMaker {
public:
  explicit TextMaker(quint32 seed) : m_rng(seed) {}

  int below(int n) { return int(m_rng() % unsigned(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // A long text of mostly ASCII words with now and then an accented or marked one, as a
  // long history of mostly Latin texts holds.
  // Mostly ASCII words among Latin, Greek or Cyrillic ones; or, given a script, mostly that
  // script's words.
  QString longText(int script = -1) {
    QString out;
    while (out.size() < 2200 + below(800)) {
      // Latin, Greek or Cyrillic: letters that fold on their own, some with a mark after them.
      QString w = word(script >= 0 ? script : 1 + below(3));
      // A lone surrogate, which takes every text with one down the slow path, is for the others.
      if (script >= 0) w.removeIf([](QChar c) { return c.isSurrogate(); });
      if (script >= 0 ? chance(4) : !chance(6)) {
        w.clear();
        for (int i = 1 + below(8); i > 0; --i) w += QChar(char16_t((chance(10) ? u'A' : u'a') + below(26)));
      }
      out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + w;
    }
    return out;
  }

  QString word(int scriptIndex = -1) {
    struct Range {
      char32_t from, to;
    };
    static const QList<QList<Range>> scripts = {
        {{u'a', u'z'}, {u'A', u'Z'}, {u'0', u'9'}, {u'.', u'/'}, {u'#', u'#'}, {u'@', u'@'}},
        {{0xC0, 0xFF}, {0x100, 0x17F}, {0x180, 0x24F}, {u'a', u'z'}},
        {{0x386, 0x3CE},
         {0x1F00, 0x1F15},
         {0x1F18, 0x1F1D},
         {0x1F20, 0x1F45},
         {0x1F50, 0x1F57},
         {0x1FB6, 0x1FBC}},
        {{0x400, 0x45F}},
        {{0x4E00, 0x9FA5}, {0xF900, 0xFA2D}},
        {{0xAC00, 0xD7A3}},
        {{0x621, 0x63A}, {0x641, 0x64A}},
        {{0x915, 0x939}, {0x93E, 0x94D}, {0x958, 0x95F}},
        {{0x130, 0x131},
         {0x1C4, 0x1CC},
         {0x2126, 0x2126},
         {0x212A, 0x212B},
         {0x1E9E, 0x1E9E},
         {0xDF, 0xDF},
         {0xFB01, 0xFB02},
         {0x1D15E, 0x1D164}},
        {{0x1F600, 0x1F64F}, {0x10400, 0x1044F}, {0x1D400, 0x1D433}},
    };
    const QList<Range>& script = scripts[scriptIndex >= 0 ? scriptIndex : below(int(scripts.size()))];
    QString out;
    const int length = 1 + below(8);
    for (int i = 0; i < length; ++i) {
      if (&script == &scripts[5] && chance(20)) {  // conjoining jamo, which compose
        out += QChar(char16_t(0x1100 + below(19)));
        out += QChar(char16_t(0x1161 + below(21)));
        if (chance(50)) out += QChar(char16_t(0x11A8 + below(27)));
        continue;
      }
      const Range& r = script[below(int(script.size()))];
      out += fromCodePoint(r.from + char32_t(below(int(r.to - r.from + 1))));
      if (chance(12)) out += QChar(char16_t(0x300 + below(0x70)));                         // a combining mark
      if (&script == &scripts[6] && chance(30)) out += QChar(char16_t(0x64B + below(8)));  // harakat
      if (chance(1)) out += QChar(char16_t(chance(50) ? 0xD800 + below(0x400) : 0xDC00 + below(0x400)));
    }
    if (chance(10)) out = out.toUpper();
    return out;
  }

  QString text(int words) {
    static const QString blanks[] = {QStringLiteral(" "),     QStringLiteral(" "),  QStringLiteral(" "),
                                     QStringLiteral("\n"),    QStringLiteral("\t"), QStringLiteral("\u00a0"),
                                     QStringLiteral("\u3000")};
    QString out;
    for (int i = 0; i < words; ++i) out += (i ? blanks[below(7)] : QString()) + word();
    return out;
  }

  // What a user might type to find text: a piece of it, its letter case and accents changed.
  QString queryFrom(const QString& text) {
    const QList<char32_t> points = codePoints(text);
    if (points.isEmpty()) return text;
    const int start = below(int(points.size()));
    const int length = 1 + below(12);
    QString out;
    for (int i = start; i < std::min<int>(start + length, int(points.size())); ++i) {
      char32_t c = points[i];
      if (chance(20)) c = QChar::toUpper(c);
      out += fromCodePoint(c);
      if (chance(8)) out += QChar(char16_t(0x301));
      if (chance(5)) out += QStringLiteral(" ");
    }
    return out;
  }

private:
  std::mt19937 m_rng;
};

// The search as first written: the folded text, paths and name, one per line, and each
// folded word of the query looked for in it.
QString plainKey(const Item& item) {
  QString key = plainFold(item.Text);
  for (const QString& path : item.Files) key += u'\n' + plainFold(path);
  return key + u'\n' + plainFold(item.Source.Name);
}
QStringList plainWords(const QString& query) {
  const QString folded = plainFold(query);
  QStringList words;
  QString word;
  for (qsizetype i = 0; i <= folded.size(); ++i) {
    if (i < folded.size() && !folded[i].isSpace()) {
      word += folded[i];
    } else if (!word.isEmpty()) {
      words.append(word);
      word.clear();
    }
  }
  return words;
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
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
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
    QTest::newRow("character outside the basic plane") << "😀" << QList<int>{11};
    QTest::newRow("its capital") << "𐐀" << QList<int>{11};
    QTest::newRow("its lower case") << "𐐨" << QList<int>{11};
    // A query holding half of a pair finds the text holding the whole pair, as texts
    // compared unit by unit do.
    QTest::newRow("first half of a pair") << QString(QChar(0xD83D)) << QList<int>{11};
    QTest::newRow("second half of a pair") << QString(QChar(0xDE00)) << QList<int>{11};
    QTest::newRow("half of a pair, and a word")
        << QString(QChar(0xD83D)) + QStringLiteral(" smile") << QList<int>{11};
  }
  void search() {
    QFETCH(QString, query);
    QFETCH(QList<int>, found);
    QCOMPARE(filterItems(history(), queryWords(query)), pick(found));
  }

  void searchKeyLayout() {
    const ItemPtr files = history().at(6);
    QCOMPARE(foldedSearchText(*files),
             QStringLiteral("/home/ana/projects/plan.pdf\n/home/ana/projects/plan.pdf\nfiles"));
    Item unnamed;
    unnamed.Text = QStringLiteral("Añejo");
    QCOMPARE(foldedSearchText(unnamed), QStringLiteral("anejo\n"));
  }

  // What a text's search keeps beside it: nothing for ASCII and for long texts whose
  // characters fold on their own, in any script; the text's own bytes where folding changes
  // nothing; else a folded copy.
  void foldedCopyOnlyWhereNeeded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const auto times = [](const QString& s, int n) { return s.repeated(n); };
    QTest::newRow("ascii") << times(u"Plain Words "_qs, 300) << "nothing";
    QTest::newRow("long, a few accents") << times(u"the café over there "_qs, 150) << "nothing";
    QTest::newRow("long, every word accented") << times(u"Łódź Straße niño Ça "_qs, 150) << "nothing";
    QTest::newRow("long, marks after letters") << times(u"Cafe\u0301 n\u0303 "_qs, 300) << "nothing";
    QTest::newRow("long, mostly ASCII with Cyrillic")
        << times(u"a report for the whole team, sent early on a Monday morning by the manager: Отчёт "_qs, 50)
        << "nothing";
    QTest::newRow("long Cyrillic") << times(u"Отчёт о работе "_qs, 200) << "nothing";
    QTest::newRow("long CJK") << times(u"東京の天気 "_qs, 500) << "shared";
    QTest::newRow("long CJK with a capital") << u"A"_qs + times(u"東京の天気 "_qs, 500) << "nothing";
    QTest::newRow("long Hangul, folded by the full rule") << times(u"한국어 문장 "_qs, 300) << "shared";
    QTest::newRow("long, with an emoji") << u"😀"_qs + times(u"Отчёт о работе "_qs, 200) << "copy";
    QTest::newRow("short CJK") << u"東京の天気"_qs << "shared";
    QTest::newRow("short accented") << u"Café"_qs << "copy";
  }
  void foldedCopyOnlyWhereNeeded() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    Item item;
    item.Text = text;
    item.search = searchKey(item);
    const QByteArray& own = item.Text.bytes();
    const QByteArray& copy = item.search.text();
    const QString found = copy.isEmpty()                        ? u"nothing"_qs
                          : copy.constData() == own.constData() ? u"shared"_qs
                                                                : u"copy"_qs;
    QCOMPARE(found, kept);
    QCOMPARE(item.search.foldsAsItGoes(), kept == u"nothing" && !item.Text.isAscii());
    QVERIFY(matches(item, queryWords(text.left(12))));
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
          item.search = searchKey(item);
          const QStringList words = plainFold(t).split(u' ');
          if (!matches(item, words)) QFAIL(qPrintable(QStringLiteral("\"%1\" not found").arg(t)));
        }
      }
    }
  }

  // Many generated histories and queries: every search finds exactly what the plain rule
  // finds, in history order.
  void searchAsPlainRule_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("longScript");  // of the long texts' words; -1: mostly ASCII
    for (quint32 seed : {1u, 2u, 3u, 4u}) QTest::addRow("seed %u", seed) << seed << -1;
    QTest::newRow("long texts in accented Latin") << 5u << 1;
    QTest::newRow("long texts in Greek") << 6u << 2;
    QTest::newRow("long texts in Cyrillic") << 7u << 3;
    QTest::newRow("long texts in CJK") << 8u << 4;
  }
  void searchAsPlainRule() {
    QFETCH(quint32, seed);
    QFETCH(int, longScript);
    TextMaker make(seed);
    QList<ItemPtr> items;
    QStringList keys;
    int longOnes = 0;
    for (int i = 0; i < 300; ++i) {
      Item item;
      item.ID = QString::number(i);
      item.Kind = kind::Text;
      item.Text = make.chance(15) ? make.longText(longScript) : make.text(make.below(40));
      if (make.chance(10)) {
        item.Kind = kind::Files;
        for (int f = make.below(3); f >= 0; --f)
          item.Files.append(QStringLiteral("/home/") + make.word() + u'/' + make.text(2) +
                            QStringLiteral(".txt"));
        // Read from a file, the text need not be the paths.
        item.Text = make.chance(80) ? item.Files.join(u'\n') : make.text(3);
      }
      if (make.chance(70)) item.Source.Name = make.text(1 + make.below(2));
      item.search = searchKey(item);
      QCOMPARE(fold(item.Text), plainFold(item.Text));
      QByteArray folded;
      if (foldPacked(item.Text.bytes(), folded)) QCOMPARE(folded, packUtf16(plainFold(item.Text)));
      keys.append(plainKey(item));
      longOnes += item.search.foldsAsItGoes();
      items.append(std::make_shared<const Item>(std::move(item)));
    }
    // Long texts searched without a folded copy are among them, whatever their script.
    QVERIFY(longOnes > 0);
    for (int q = 0; q < 300; ++q) {
      QString query;
      switch (make.below(10)) {
        case 0:
          query = make.text(2);
          break;
        case 1:
          query = make.queryFrom(items[make.below(int(items.size()))]->Source.Name);
          break;
        default:
          query = make.queryFrom(items[make.below(int(items.size()))]->Text);
          break;
      }
      const QStringList words = plainWords(query);
      QList<ItemPtr> expected;
      for (qsizetype i = 0; i < items.size(); ++i) {
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return keys[i].contains(w); }))
          expected.append(items[i]);
      }
      const QList<ItemPtr> found = filterItems(items, queryWords(query));
      if (found != expected) {
        QString ids;
        for (const ItemPtr& item : found) ids += item->ID + u' ';
        ids += QStringLiteral("instead of ");
        for (const ItemPtr& item : expected) ids += item->ID + u' ';
        QFAIL(qPrintable(QStringLiteral("query \"%1\" found %2").arg(query, ids)));
      }
    }
  }

  // Long texts searched without a folded copy, in the cases where folding is least plain:
  // every piece of each sample (as typed, in capitals, folded) and a few look-alikes find
  // exactly what the plain rule finds, at the start, middle and end of the text.
  void foldAsItGoesAsPlainRule_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<bool>("asItGoes");
    QTest::newRow("ligatures") << u"ﬁnance ﬂow Æsir œuvre Œil ǆ ǅ Ǆ ĳ Ĳ"_qs << true;
    QTest::newRow("sigma") << u"ΟΔΥΣΣΕΥΣ Σίσυφος ὀδυσσεύς ς σ Σ"_qs << true;
    QTest::newRow("turkish i") << u"İstanbul ıssız IŞIK ışık Iı İi"_qs << true;
    QTest::newRow("sharp s") << u"Straße STRASSE ẞ ß ss"_qs << true;
    QTest::newRow("full-width") << u"ＡＢＣ ａｂｃ １２３ Ｖｅｌｌｕｍ"_qs << true;
    QTest::newRow("combining marks") << u"Cafe\u0301 n\u0303o a\u0308\u0301 \u0301x ǖ Ǘ"_qs << true;
    QTest::newRow("signs folding to letters") << u"\u212A \u212B \u2126 K Å Ω kelvin"_qs << true;
    QTest::newRow("cjk") << u"東京 天気 豈 更 會議 剪贴板 ｶﾀｶﾅ ガギグ カ\u3099"_qs << true;
    QTest::newRow("cyrillic") << u"Ёлка ЁЛКА ёлка Йод и\u0306 Ӧ Ѐ ѐ"_qs << true;
    QTest::newRow("emoji") << u"smile 😀 👍🏽 ❤️ ✓"_qs << false;
    QTest::newRow("lone surrogate") << u"bad "_qs + QChar(0xD83D) + u" ok é"_qs << false;
  }
  void foldAsItGoesAsPlainRule() {
    QFETCH(QString, sample);
    QFETCH(bool, asItGoes);
    // The sample first, in the middle and last, among words that match nothing of it.
    QString text = sample;
    while (text.size() < 2200) text += u" wq zv "_qs + sample;
    Item item;
    item.Text = text;
    item.Source.Name = u"App"_qs;
    item.search = searchKey(item);
    QCOMPARE(item.search.foldsAsItGoes(), asItGoes);
    const QString key = plainKey(item);

    QStringList queries = {u"ss"_qs,   u"ß"_qs,  u"i"_qs,  u"ı"_qs, u"İ"_qs,       u"σ"_qs, u"ς"_qs,
                           u"fi"_qs,   u"ﬁ"_qs,  u"ａ"_qs, u"A"_qs, u"e\u0301"_qs, u"k"_qs, u"ω"_qs,
                           u"å"_qs,    u"豈"_qs, u"カ"_qs, u"е"_qs, u"😀"_qs,      u"x"_qs, u"z"_qs};
    for (const QString& form : {sample, sample.toUpper(), plainFold(sample)}) {
      const QList<char32_t> p = codePoints(form);
      for (qsizetype at = 0; at < p.size(); ++at) {
        QString q;
        for (qsizetype len = 0; len < 4 && at + len < p.size(); ++len) {
          q += fromCodePoint(p[at + len]);
          queries.append(q);
        }
      }
    }
    for (const QString& query : std::as_const(queries)) {
      const QStringList words = plainWords(query);
      const bool expected = std::all_of(words.begin(), words.end(), [&](const QString& w) { return key.contains(w); });
      if (matches(item, queryWords(query)) != expected)
        QFAIL(qPrintable(QStringLiteral("query \"%1\": found %2").arg(query).arg(!expected)));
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
