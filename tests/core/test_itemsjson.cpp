/*
 * Pins down the JSON form of a clipboard history: exact bytes on the way out, resulting items or
 * an error on the way back. Each test with a matching _data function runs once for each row that
 * function adds. Items built here start from textItem, whose fixed ID, hash and time reappear in
 * the literal JSON, so the two must change together. The first tests compare written bytes,
 * roundTrip and pairAtBlockEnd join writer and reader, and the later ones feed decode handmade
 * JSON or a thousand entries.
 */
#include "core/itemsjson.h"
#include "core/jsonwriter.h"

#include <QTest>
#include <atomic>

// QTest keeps column values in QVariant, so addColumn<Item> and QFETCH(Item, ...) need Item
// registered as a metatype.
Q_DECLARE_METATYPE(Item)

// Declared before the test data: moc does not understand raw string literals.
class TestItemsJson : public QObject {
  Q_OBJECT
private slots:
  void encodeBytes_data();
  void encodeBytes();
  void emptyAndCleared();
  void invalidUtf8Bytes_data();
  void invalidUtf8Bytes();
  void roundTrip();
  void pairAtBlockEnd_data();
  void pairAtBlockEnd();
  void utf8WriterAsUtf16Writer();
  void readerAccepts_data();
  void readerAccepts();
  void readerRejects_data();
  void readerRejects();
  void longHistory_data();
  void longHistory();
  void longHistoryFirstError_data();
  void longHistoryFirstError();
};

using namespace std::chrono;

namespace {

// The seconds are 08:15:02 UTC on 4 March 2026. With the default offset of 3600 the written local
// time is 09:15:02+01:00, and 123456700 nanoseconds appear as .1234567, without the trailing
// zeros.
Timestamp created(long long nanos = 123456700, int offset = 3600) {
  return Timestamp::fromUnix(1772612102, nanos, offset);
}

// The hash is a constant and does not follow the text, so any text can be used without changing
// the expected "hash" value. Source stays default, which is why the plain rows expect
// "source":{"name":""}.
Item textItem(const QString& text) {
  Item item;
  item.ID = QStringLiteral("20260304T081502-3fa94c0b12de");
  item.Kind = kind::Text;
  item.Text = text;
  item.Hash = QStringLiteral("306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58");
  item.Created = created();
  return item;
}

// The item is copied into a list of one, so the result carries the array brackets that the
// expected strings include.
QByteArray one(const Item& item) {
  return itemsjson::encode(QList<ItemPtr>{std::make_shared<const Item>(item)});
}

const QByteArray kHello =
    R"([{"id":"20260304T081502-3fa94c0b12de","kind":"text","text":"hello","hash":"306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58","source":{"name":""},"created":"2026-03-04T09:15:02.1234567+01:00"}])";

}  // namespace

void TestItemsJson::encodeBytes_data() {
  QTest::addColumn<Item>("item");
  QTest::addColumn<QByteArray>("json");
  // Stops right after the "kind" key: each row adds the kind's value and the keys belonging to
  // that kind, then hash, source and when. This fixes the key order that encodeBytes compares.
  const QByteArray head = R"([{"id":"20260304T081502-3fa94c0b12de","kind":)";
  const QByteArray hash = R"("hash":"306f89347195cc05509ddca47462e259aac6fd01943d2557004ea6f26370cd58")";
  const QByteArray when = R"("created":"2026-03-04T09:15:02.1234567+01:00"}])";

  QTest::newRow("text, no source") << textItem(QStringLiteral("hello")) << kHello;

  // One character for each escaping case: short escapes such as \n, a control character without
  // one (\x01), HTML characters, and the separators U+2028 and U+2029. The accented letter and the
  // emoji must come through as plain UTF-8.
  Item html = textItem(QStringLiteral("a <b> & \"c\"\\\n\t\r\b\f\x01\u2028\u2029 é 😀"));
  html.HTML = QStringLiteral("<b>x</b>");
  html.Source = {QStringLiteral("Word"), QStringLiteral("c:\\word.exe"), QStringLiteral("C:\\Word.exe"),
                 QStringLiteral("0123456789abcdef.png"), QStringLiteral("#2b579a")};
  // The UTF-8 bytes stand outside the raw literals because a raw literal would keep \xC3 as four
  // characters. The JSON escapes stand inside for the same reason, so that their backslashes stay.
  QTest::newRow("escapes, html, full source")
      << html
      << head + R"("text","text":"a \u003cb\u003e \u0026 \"c\"\\\n\t\r\b\f\u0001\u2028\u2029 )" +
             "\xC3\xA9 \xF0\x9F\x98\x80" + R"(","html":"\u003cb\u003ex\u003c/b\u003e",)" + hash +
             R"(,"source":{"name":"Word","id":"c:\\word.exe","path":"C:\\Word.exe","icon":"0123456789abcdef.png","color":"#2b579a"},)" +
             when;

  // An empty text leaves the "text" key out altogether, while image, width and height take its
  // place before the hash.
  Item image = textItem(QString());
  image.Kind = kind::Image;
  image.Image = image.ID + QStringLiteral(".png");
  image.Width = 1920;
  image.Height = 1080;
  // Only the path is set: "name" is written even when empty, whereas the empty id, icon and color
  // are left out.
  image.Source.Path = QStringLiteral("/usr/bin/gimp");
  QTest::newRow("image, source without name")
      << image
      << head + R"("image","image":"20260304T081502-3fa94c0b12de.png","width":1920,"height":1080,)" + hash +
             R"(,"source":{"name":"","path":"/usr/bin/gimp"},)" + when;

  // The text and the list hold the same two paths, and both are written. The line break shows up
  // as \n in "text" only.
  Item files = textItem(QStringLiteral("/a/b\n/c d"));
  files.Kind = kind::Files;
  files.Files = {QStringLiteral("/a/b"), QStringLiteral("/c d")};
  QTest::newRow("files") << files
                         << head + R"("files","text":"/a/b\n/c d","files":["/a/b","/c d"],)" + hash +
                                R"(,"source":{"name":""},)" + when;

  // The y between the two halves keeps them from forming a pair, so each one is replaced by its
  // own U+FFFD, the bytes EF BF BD.
  Item lone = textItem(QStringLiteral("x") + QChar(0xD800) + u'y' + QChar(0xDC00));
  // With zero nanoseconds the fraction disappears, point included, and a zero offset is written as
  // Z instead of +00:00.
  lone.Created = created(0, 0);
  QTest::newRow("lone surrogates become U+FFFD, zero offset is Z")
      << lone
      << head + R"("text","text":"x)" + "\xEF\xBF\xBDy\xEF\xBF\xBD" + R"(",)" + hash +
             R"(,"source":{"name":""},"created":"2026-03-04T08:15:02Z"}])";
}
void TestItemsJson::encodeBytes() {
  QFETCH(Item, item);
  QFETCH(QByteArray, json);
  // A byte comparison, not a parsed one, so key order, spacing and the choice of escapes are all
  // part of what is checked.
  QCOMPARE(one(item), json);
}

void TestItemsJson::emptyAndCleared() {
  // An empty list and no list at all have different forms. The reader takes both back as zero
  // items, as the first two rows of readerAccepts_data show.
  QCOMPARE(itemsjson::encode(QList<ItemPtr>()), QByteArray("[]"));
  QCOMPARE(itemsjson::encode(std::nullopt), QByteArray("null"));
}

void TestItemsJson::invalidUtf8Bytes_data() {
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QByteArray>("json");
  // The UTF-8 form of U+FFFD. The rows below expect one for each invalid byte, not one for each
  // broken sequence: the two bytes left of a cut three-byte character give two of them.
  const QByteArray r = "\xEF\xBF\xBD";
  QTest::newRow("valid multi-byte") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")
                                    << QByteArray("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"");
  QTest::newRow("stray continuation") << QByteArray("a\x80z") << "\"a" + r + "z\"";
  QTest::newRow("truncated at end") << QByteArray("a\xE2\x82") << "\"a" + r + r + "\"";
  // C0 AF would spell a slash in two bytes where one is enough. Such forms are invalid UTF-8 and
  // must not decode to the character.
  QTest::newRow("overlong") << QByteArray("\xC0\xAF") << "\"" + r + r + "\"";
  // These three bytes would be U+D800, a surrogate, which UTF-8 may not encode, so all three are
  // replaced.
  QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << "\"" + r + r + r + "\"";
  QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\"" + r + r + r + r + "\"";
  // The byte writer has to recognise the separators by their three-byte forms E2 80 A8 and E2 80
  // A9, and still escape the HTML character between them.
  QTest::newRow("separators and html")
      << QByteArray("\xE2\x80\xA8<\xE2\x80\xA9") << QByteArray(R"("\u2028\u003c\u2029")");
}
void TestItemsJson::invalidUtf8Bytes() {
  QFETCH(QByteArray, input);
  QFETCH(QByteArray, json);
  QByteArray out;
  // The view selects the overload for bytes, which may be invalid UTF-8. It adds the surrounding
  // quotes itself, hence the quotes in every expected value.
  json::appendString(out, QByteArrayView(input));
  QCOMPARE(out, json);
}

// What the writer writes, the reader reads back identically (search text aside).
void TestItemsJson::roundTrip() {
  Item a = textItem(QStringLiteral("<tab>\t\u2028 😀"));
  a.HTML = QStringLiteral("<i>x</i>");
  a.Source = {QStringLiteral("Ed"), QStringLiteral("ed"), QStringLiteral("/bin/ed"), QStringLiteral("i.png"),
              QStringLiteral("#000000")};
  // The second item covers what the first does not: no text, a file list, a negative width, and a
  // time west of UTC.
  Item b = textItem(QString());
  b.ID = QStringLiteral("20260304T081503-000000000000");
  b.Kind = kind::Files;
  b.Files = {QStringLiteral("/x"), QStringLiteral("/y")};
  b.Width = -3;
  // A single nanosecond needs all nine digits of the fraction, so any rounding or cutting of the
  // time would make the comparison fail.
  b.Created = created(1, -5 * 3600);
  const QList<ItemPtr> items{std::make_shared<const Item>(a), std::make_shared<const Item>(b)};
  Result<QList<ItemPtr>> back = itemsjson::decode(itemsjson::encode(items));
  // Checked before value() is used, so a failed decode reports its message instead of going on to
  // items that are not there.
  QVERIFY2(back.ok(), qPrintable(back.error().message()));
  QCOMPARE(back.value().size(), 2);
  // The decoded pointers are new objects, so the items behind them are compared.
  QVERIFY(*back.value()[0] == a);
  QVERIFY(*back.value()[1] == b);
}

// The writer converts long texts a block of 16,384 units at a time: an emoji on either
// side of a block end, or split by it, is written whole and read back unchanged.
void TestItemsJson::pairAtBlockEnd_data() {
  QTest::addColumn<int>("before");  // letters before the emoji
  // With 16382 letters the pair fills units 16382 and 16383, the last two of the first block. With
  // 16383 the block end falls between its halves, and with 16384 the pair opens the next block.
  // The last three values do the same around 32768.
  for (int before : {16382, 16383, 16384, 16385, 32766, 32767, 32768})
    QTest::addRow("emoji after %d letters", before) << before;
}
void TestItemsJson::pairAtBlockEnd() {
  QFETCH(int, before);
  const QString emoji = QStringLiteral("\U0001F600");
  const QString text = QString(before, u'a') + emoji + QString(40, u'b');

  QByteArray out;
  json::appendString(out, QStringView(text));
  // Two lone halves would each have become U+FFFD; the four bytes F0 9F 98 80 prove the pair was
  // joined across the block end.
  QCOMPARE(out, '"' + QByteArray(before, 'a') + "\xF0\x9F\x98\x80" + QByteArray(40, 'b') + '"');

  // The string writer was called directly above; here the same text goes through a whole item and
  // back through the reader.
  Result<QList<ItemPtr>> back = itemsjson::decode(one(textItem(text)));
  QVERIFY2(back.ok(), qPrintable(back.error().message()));
  QCOMPARE(back.value().size(), 1);
  QVERIFY(back.value()[0]->Text == text);
}

// Texts are written from their UTF-8 bytes, sixteen at a time where nothing needs escaping:
// every character that does, at every place in and around those blocks and across the
// writer's block ends, comes out as the UTF-16 writer writes it.
void TestItemsJson::utf8WriterAsUtf16Writer() {
  // U+2027 and U+202A are the neighbours of the two separators and share their first two UTF-8
  // bytes, E2 80, but must not be escaped. The quote, backslash and control characters cover the
  // ASCII cases.
  const QString specials = QStringLiteral("\"\\<>&\n\t\x01\x1f\u2028\u2029é€😀\u2027\u202a");
  const QString body = QStringLiteral("plain text, long enough for a few blocks: 0123456789 abcdef");
  for (QChar special : specials) {
    for (const int before : {0, 1, 15, 16, 17, 31, 32, 33, 16383, 16384, 16385}) {
      QString text = QString(before, u'x') + body;
      // The added remainder varies the place within a sixteen-byte block: 15 gives 16, 17 gives 20
      // and 33 gives 38. It is at most 6, so the character lands at the start of body or inside
      // it.
      text.insert(before + (before % 7), special);
      // The loop goes through UTF-16 units, so the emoji arrives as two. The first half brings its
      // partner along, and the second is skipped below because the pair has then been tested.
      if (special.isHighSurrogate())
        text.insert(before + (before % 7) + 1, specials[specials.indexOf(special) + 1]);
      if (special.isLowSurrogate()) continue;
      QByteArray expected, written;
      json::appendString(expected, QStringView(text));
      // This writer takes bytes that are already valid UTF-8, which toUtf8 gives here since no
      // half is left alone in the text.
      json::appendValidString(written, text.toUtf8());
      QVERIFY2(written == expected,
               qPrintable(QStringLiteral("U+%1 after %2").arg(special.unicode(), 4, 16).arg(before)));
    }
  }
}

void TestItemsJson::readerAccepts_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("firstId");
  QTest::addColumn<QString>("firstText");
  QTest::newRow("null top level") << QByteArray("null") << 0 << ""
                                  << "";
  QTest::newRow("empty array") << QByteArray(" [ ] ") << 0 << ""
                               << "";
  QTest::newRow("keys in any case")
      << QByteArray(
             R"([{"ID":"a","Kind":"text","TEXT":"t","Hash":"h","Source":{"NAME":"n"},"Created":"2026-03-04T08:15:02Z"}])")
      << 1 << "a"
      << "t";
  QTest::newRow("kelvin sign folds to k")
      << QByteArray("[{\"id\":\"a\",\"\xE2\x84\xAAind\":\"text\"}]") << 1 << "a"
      << "";
  // The skipped values include nested arrays and objects and a fraction, and "text" after them
  // must still be read.
  QTest::newRow("unknown keys of any type ignored")
      << QByteArray(R"([{"id":"a","extra":{"x":[1,2,{}]},"n":1.5,"text":"t"}])") << 1 << "a"
      << "t";
  QTest::newRow("missing keys stay empty") << QByteArray(R"([{}])") << 1 << ""
                                           << "";
  // A null is accepted for a key of every type used here, even where another wrong type is an
  // error, as in readerRejects_data.
  QTest::newRow("null values stay empty")
      << QByteArray(R"([{"id":"a","text":null,"files":null,"width":null,"source":null,"created":null}])") << 1
      << "a"
      << "";
  // The two keys differ only in letter case, so they count as the same key.
  QTest::newRow("last of duplicate keys wins") << QByteArray(R"([{"id":"a","Id":"b"}])") << 1 << "b"
                                               << "";
  // The count covers the remaining items only: three entries give one item, and it moves to index
  // 0.
  QTest::newRow("null entry dropped") << QByteArray(R"([null,{"id":"a"},null])") << 1 << "a"
                                      << "";
  QTest::newRow("escapes decoded") << QByteArray(R"([{"id":"a","text":"\u003c\ud83d\ude00\n"}])") << 1 << "a"
                                   << QStringLiteral("<😀\n");
}
void TestItemsJson::readerAccepts() {
  QFETCH(QByteArray, json);
  QFETCH(int, count);
  Result<QList<ItemPtr>> items = itemsjson::decode(json);
  QVERIFY2(items.ok(), qPrintable(items.error().message()));
  QCOMPARE(items.value().size(), count);
  for (const ItemPtr& item : items.value()) QVERIFY(item);
  // The rows without items have no first entry, so the test must stop before indexing the list.
  if (count == 0) return;
  QFETCH(QString, firstId);
  QFETCH(QString, firstText);
  QCOMPARE(items.value()[0]->ID, firstId);
  QCOMPARE(items.value()[0]->Text, firstText);
}

void TestItemsJson::readerRejects_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::newRow("empty file") << QByteArray("");
  QTest::newRow("syntax error") << QByteArray(R"([{"id":"a"})");
  QTest::newRow("trailing garbage") << QByteArray("[]x");
  QTest::newRow("object at top level") << QByteArray(R"({"id":"a"})");
  QTest::newRow("number entry") << QByteArray("[1]");
  // The first entry is good and the second is not: one bad entry fails the whole file, and the
  // good one is not returned on its own.
  QTest::newRow("width is a text") << QByteArray(R"([{"id":"a"},{"id":"b","width":"12"}])");
  QTest::newRow("width is a fraction") << QByteArray(R"([{"width":1.5}])");
  // This is 2^64 - 1, which fits an unsigned 64-bit integer but no signed one.
  QTest::newRow("width too large") << QByteArray(R"([{"width":18446744073709551615}])");
  QTest::newRow("id is a number") << QByteArray(R"([{"id":1}])");
  QTest::newRow("files not an array") << QByteArray(R"([{"files":"/a"}])");
  QTest::newRow("files entry not a text") << QByteArray(R"([{"files":["/a",2]}])");
  QTest::newRow("source not an object") << QByteArray(R"([{"source":"x"}])");
  QTest::newRow("source name wrong type") << QByteArray(R"([{"source":{"Name":true}}])");
  QTest::newRow("created not RFC 3339") << QByteArray(R"([{"created":"yesterday"}])");
  QTest::newRow("created a number") << QByteArray(R"([{"created":0}])");
  QTest::newRow("invalid UTF-8") << QByteArray("[{\"text\":\"\xFF\"}]");
  // The reader is stricter than the writer: encode replaces a lone half by U+FFFD, while decode
  // refuses the escape for one.
  QTest::newRow("lone surrogate escape") << QByteArray(R"([{"text":"\ud800"}])");
  // An ordinary literal, so \t is a real tab inside the JSON string, where JSON demands an escape.
  QTest::newRow("raw control character") << QByteArray("[{\"text\":\"a\tb\"}]");
}
void TestItemsJson::readerRejects() {
  QFETCH(QByteArray, json);
  Result<QList<ItemPtr>> items = itemsjson::decode(json);
  QVERIFY(!items.ok());
  QVERIFY(!items.error().message().isEmpty());
}

namespace {
// n entries {"id":"i<k>"}, with some replaced by other text.
QByteArray entries(int n, const QMap<int, QByteArray>& replaced = {}) {
  QByteArray json = "[";
  for (int k = 0; k < n; ++k) {
    if (k) json += ',';
    // The replacement is put in as it is and need not be an object: entries(3, {{1, "[]"}}) gives
    // [{"id":"i0"},[],{"id":"i2"}].
    json += replaced.value(k, R"({"id":"i)" + QByteArray::number(k) + R"("})");
  }
  return json + ']';
}
}  // namespace

// Long histories are decoded in blocks on several threads: the order, every item and the
// finishing call must come out as if read one by one.
void TestItemsJson::longHistory_data() {
  QTest::addColumn<bool>("inPlace");
  QTest::newRow("copied") << false;
  QTest::newRow("read in place") << true;
}
void TestItemsJson::longHistory() {
  QFETCH(bool, inPlace);
  QList<ItemPtr> items;
  for (int k = 0; k < 1000; ++k) {
    Item item = textItem(QStringLiteral("text %1 é").arg(k));
    item.ID = QStringLiteral("id%1").arg(k);
    item.Files = {QStringLiteral("/f%1").arg(k)};
    items += std::make_shared<const Item>(item);
  }
  const QByteArray encoded = itemsjson::encode(items);
  // A copy made from pointer and length does not inherit spare room that encode may have left in
  // its buffer, which the "copied" row must not have.
  QByteArray json(encoded.constData(), encoded.size());  // an exact allocation
  if (inPlace) json.reserve(encoded.size() + itemsjson::kDecodeSpare);
  // Guards the setup: the spare room has to be there in exactly the row that asks for it,
  // otherwise both rows could test the same path.
  QCOMPARE(json.capacity() - json.size() >= itemsjson::kDecodeSpare, inPlace);

  // Atomic because the finishing call may run on several threads at once. The callback otherwise
  // touches only the item it is given.
  std::atomic<int> calls{0};
  Result<QList<ItemPtr>> back = itemsjson::decode(json, [&calls](Item& item) {
    ++calls;
    // Derived from the item's own ID, so a call that was missed or went to the wrong item shows in
    // the comparison below.
    item.search = SearchText({}, {}, "key " + item.ID.toUtf8());
  });
  QVERIFY2(back.ok(), qPrintable(back.error().message()));
  QCOMPARE(calls.load(), 1000);
  QCOMPARE(back.value().size(), 1000);
  for (int k = 0; k < 1000; ++k) {
    Item expected = *items[k];
    // The original items never went through the callback, so the copy is given the same search
    // text before comparing.
    expected.search = SearchText({}, {}, "key " + expected.ID.toUtf8());
    QVERIFY2(*back.value()[k] == expected, qPrintable(QString::number(k)));
  }
}

// Whichever thread gets there first, the error reported is the file's first.
void TestItemsJson::longHistoryFirstError_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("message");
  // The entry at 900 may well be reached first by another thread, yet the message must be the one
  // for entry 300.
  QTest::newRow("two bad items far apart")
      << entries(1000, {{300, R"({"width":"x"})"}, {900, R"({"id":1})"}}) << "width: expected an integer";
  // Mixes two kinds of failure, a wrong field inside an object and an entry that is no object.
  // Position decides, not kind; the next row has them the other way round.
  QTest::newRow("bad item, later a number")
      << entries(1000, {{500, R"({"source":1})"}, {800, "1"}}) << "source: expected an object";
  QTest::newRow("a number, later a bad item")
      << entries(1000, {{100, "[]"}, {800, R"({"id":1})"}}) << "expected an item object";
  // Everything before the last entry is good, so the error must not get lost at the end of the
  // final block.
  QTest::newRow("bad last item") << entries(1000, {{999, R"({"files":"/a"})"}})
                                 << "files: expected an array of strings";
}
void TestItemsJson::longHistoryFirstError() {
  QFETCH(QByteArray, json);
  QFETCH(QString, message);
  // Thread timing differs from run to run, so one pass could give the right message by luck.
  for (int run = 0; run < 5; ++run) {
    Result<QList<ItemPtr>> items = itemsjson::decode(json);
    QVERIFY(!items.ok());
    QCOMPARE(items.error().message(), message);
  }
}

QTEST_GUILESS_MAIN(TestItemsJson)
#include "test_itemsjson.moc"
