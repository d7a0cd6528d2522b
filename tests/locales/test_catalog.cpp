// The built-in catalogue files against the generated accessors, the look-up's fallbacks,
// the choice of the active language and its observability.

#include <unicode/messagepattern.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProperty>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "locales/catalog.h"
#include "locales/catalog_file.h"
#include "locales/catalog_gen.h"
#include "locales/locales.h"

using namespace locales;

namespace {

// Gives an empty array for a name that is not built in, so a caller that needs the file has to
// check for emptiness, as filesMatchTheGeneratedKeys does before it parses.
QByteArray builtIn(const QString& name) {
  for (const auto& [fileName, contents] : builtInFiles()) {
    if (fileName == name) return contents;
  }
  return {};
}

// Each argument of a message with what it holds: "text", "plural", "number" or "date".
std::map<QString, QString> argumentKinds(const icu::UnicodeString& message) {
  // ICU lays a parsed message out as a flat list of parts, and an argument nested in a plural
  // branch sits in that same list. One pass therefore finds nested arguments too, without
  // recursion. A name used twice keeps the kind of its last use.
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  const icu::MessagePattern pattern(message, &where, status);
  std::map<QString, QString> kinds;
  const auto text = [&pattern](int32_t i) {
    // The length goes along because an ICU buffer need not end in a zero. QString copies the
    // characters before the temporary part is gone.
    const icu::UnicodeString part = pattern.getSubstring(pattern.getPart(i));
    return QString(reinterpret_cast<const QChar*>(part.getBuffer()), part.length());
  };
  // The loop stops one part early because the body reads the part after an argument's start.
  for (int32_t i = 0; i + 1 < pattern.countParts(); ++i) {
    if (pattern.getPartType(i) != UMSGPAT_PART_TYPE_ARG_START) continue;
    const UMessagePatternArgType type = pattern.getPart(i).getArgType();
    QString kind = QStringLiteral("text");
    if (type == UMSGPAT_ARG_TYPE_PLURAL) kind = QStringLiteral("plural");
    // After the start part come the name at i + 1 and, for a simple argument, its type at i + 2.
    // So "{count, number}" is stored as "count" with "number".
    if (type == UMSGPAT_ARG_TYPE_SIMPLE) kind = text(i + 2);
    kinds[text(i + 1)] = kind;
  }
  return kinds;
}

Catalog::File file(const char* name, const QByteArray& json) {
  return {QString::fromUtf8(name), json};
}

// JSON written with single quotes, for readable fixtures.
QByteArray json(const char* text) {
  // Every single quote is replaced, so a fixture cannot hold an apostrophe in its message text.
  return QByteArray(text).replace('\'', '"');
}

// The fallback texts for the look-up tests. It has no "kindImage" on purpose: the rows for a key
// found in neither file rely on that.
const QByteArray kEnglish = json(
    "{'@@locale': 'en', 'resultCount': '{count, plural, one {# result} other {# results}}',"
    " 'agoNow': 'just now', 'kindText': 'Text'}");

}  // namespace

// Slots ending in _data supply the rows for the test of the same name. The earlier tests parse
// files or build catalogues of their own, while those that call init() share the one behind
// catalog(). Each of these sets the language it needs at its start and goes back to English at its
// end, because the order of tests must not matter.
class TestCatalog : public QObject {
  Q_OBJECT

private slots:
  void filesMatchTheGeneratedKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("en") << "en";
    QTest::newRow("es") << "es";
  }
  void filesMatchTheGeneratedKeys() {
    QFETCH(QString, name);
    const QByteArray json = builtIn(name + ".json");
    QVERIFY(!json.isEmpty());
    auto parsed = parseCatalogFile(json, name);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error().message()));
    const CatalogFile& file = parsed.value();
    QCOMPARE(file.damaged, QStringList());
    // The count is pinned, so adding or removing a message means changing this number along with
    // both catalogue files.
    QCOMPARE(kMessageKeys.size(), size_t(194));
    // Sizes are compared before the loop because it indexes file.keys by position. The comparison
    // is by position too, so a file must list its messages in the order of the generated keys.
    QCOMPARE(file.keys.size(), kMessageKeys.size());
    for (size_t i = 0; i < kMessageKeys.size(); ++i) QCOMPARE(file.keys[i], std::string(kMessageKeys[i]));
    QCOMPARE(file.messages.size(), kMessageKeys.size());

    // The raw JSON is read again to look at the locale tag and the "@" entries, which describe
    // messages and are not messages themselves.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QCOMPARE(root.value("@@locale").toString(), name);
    QStringList metadata;
    for (auto it = root.begin(); it != root.end(); ++it) {
      if (it.key().startsWith('@') && it.key() != "@@locale") {
        metadata << it.key();
        const QJsonObject day =
            it.value().toObject().value("placeholders").toObject().value("day").toObject();
        // Each metadata entry, in either language, must declare a placeholder "day" of type
        // DateTime. One without it gives an empty string here and fails.
        QCOMPARE(day.value("type").toString(), "DateTime");
      }
    }
    // Only the English file carries metadata. QJsonObject iterates in key order, so this list has
    // to stay sorted whatever the order in the file.
    const QStringList expected = name == "en" ? QStringList{"@agoDate", "@agoDateYear"} : QStringList{};
    QCOMPARE(metadata, expected);
  }

  // The accessors pass the English argument names; a Spanish text that names or uses an
  // argument differently would show it unformatted.
  void spanishArgumentsMatchEnglish() {
    const CatalogFile en = parseCatalogFile(builtIn("en.json"), "en").value();
    const CatalogFile es = parseCatalogFile(builtIn("es.json"), "es").value();
    for (const auto& [key, message] : en.messages) {
      // A failed check returns from the test, so at() on the next line is reached only for a key
      // that exists. Keys found only in Spanish are not noticed here; the comparison with the
      // generated keys catches those.
      QVERIFY2(es.messages.contains(key), key.c_str());
      QVERIFY2(argumentKinds(message) == argumentKinds(es.messages.at(key)), key.c_str());
    }
  }

  void buildChecksFileNames_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("ok");
    QTest::newRow("en and es") << QStringList{"en.json", "es.json"} << true;
    QTest::newRow("region tag") << QStringList{"en.json", "es-MX.json"} << true;
    // English is the last resort of each look-up, so a set of files without it is refused.
    QTest::newRow("no source language") << QStringList{"es.json"} << false;
    QTest::newRow("not a language tag") << QStringList{"en.json", "spanish texts.json"} << false;
    QTest::newRow("not json") << QStringList{"en.json", "es.txt"} << false;
  }
  void buildChecksFileNames() {
    QFETCH(QStringList, names);
    QFETCH(bool, ok);
    QList<Catalog::File> files;
    // Every file gets the same valid contents, which leaves the name as the only thing that can
    // decide the result. It also means that "es.json" is accepted here with "en" as its
    // "@@locale".
    for (const QString& name : names) files.append({name, kEnglish});
    const auto built = Catalog::build(files);
    QCOMPARE(built.ok(), ok);
    if (!ok) QVERIFY(built.error().message().startsWith("message catalogue: "));
  }

  void lookupFallsBack_data() {
    QTest::addColumn<QByteArray>("spanish");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QByteArray spanish = json(
        "{'@@locale': 'es', 'agoNow': 'ahora mismo',"
        " 'resultCount': '{count, plural, one {# resultado} many {# resultados} other {# resultados}}'}");
    QTest::newRow("spanish text") << spanish << "es"
                                  << "agoNow"
                                  << "ahora mismo";
    QTest::newRow("spanish lacks the key") << spanish << "es"
                                           << "kindText"
                                           << "Text";
    // With no text in either language the key itself is shown, so a gap is visible but never an
    // error.
    QTest::newRow("key in neither") << spanish << "es"
                                    << "kindImage"
                                    << "kindImage";
    QTest::newRow("key in neither, english") << spanish << "en"
                                             << "kindImage"
                                             << "kindImage";
    QTest::newRow("region falls to language") << spanish << "es-MX"
                                              << "agoNow"
                                              << "ahora mismo";
    QTest::newRow("system name form") << spanish << "es_ES"
                                      << "agoNow"
                                      << "ahora mismo";
    QTest::newRow("no catalogue for it") << spanish << "fr"
                                         << "agoNow"
                                         << "just now";
    // The closing quote and brace are missing, so the whole file is unusable. The build must still
    // succeed, with English standing in.
    QTest::newRow("damaged file") << json("{'agoNow': 'ahora") << "es"
                                  << "agoNow"
                                  << "just now";
    QTest::newRow("not an object") << json("['ahora mismo']") << "es"
                                   << "agoNow"
                                   << "just now";
    // Here the JSON is sound but the message has an unclosed brace. Damage of this kind costs the
    // one message, not the build.
    QTest::newRow("damaged message") << json("{'agoNow': 'ahora {mismo'}") << "es"
                                     << "agoNow"
                                     << "just now";
    QTest::newRow("message not a text") << json("{'agoNow': 3}") << "es"
                                        << "agoNow"
                                        << "just now";
    // The leading "@" marks metadata, so this entry must not be taken as the Spanish text for
    // "kindText".
    QTest::newRow("metadata is no message") << json("{'@kindText': 'Texto'}") << "es"
                                            << "kindText"
                                            << "Text";
  }
  void lookupFallsBack() {
    QFETCH(QByteArray, spanish);
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    auto catalog = Catalog::build({file("en.json", kEnglish), file("es.json", spanish)});
    QVERIFY(catalog.ok());
    QCOMPARE(catalog.value()->format(language, key.toStdString(), {}), expected);
  }

  // English text shown for a Spanish request keeps English plural rules and numbers.
  void fallbackTextFormatsInItsOwnLanguage() {
    auto catalog = Catalog::build({file("en.json", kEnglish), file("es.json", "{}")});
    // The comma is what proves the point: Spanish text groups thousands with a full stop.
    QCOMPARE(catalog.value()->format("es", "resultCount", {{u"count", qint64(1000)}}), "1,000 results");
  }

  void candidatesInOrder() {
    auto catalog = Catalog::build({file("en.json", kEnglish), file("es.json", "{}")});
    // The exact tag comes first, then its bare language, then English. A request for "en" gives a
    // single entry, not the same language twice.
    QCOMPARE(catalog.value()->candidates("es-MX"), (QStringList{"es-MX", "es", "en"}));
    QCOMPARE(catalog.value()->candidates("fr-CA"), (QStringList{"fr-CA", "fr", "en"}));
    QCOMPARE(catalog.value()->candidates("en"), QStringList{"en"});
  }

  void activeLanguage_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("text");
    QTest::newRow("es") << "es" << QStringList{"fr-FR"} << "es"
                        << "2 resultados";
    QTest::newRow("en") << "en" << QStringList{"es-ES"} << "en"
                        << "2 results";
    // A setting that names a language without a catalogue goes straight to English. The system
    // list holds "es" here to show that it is not consulted.
    QTest::newRow("unknown setting") << "fr" << QStringList{"fr-FR", "es"} << "en"
                                     << "2 results";
    QTest::newRow("system, French") << "system" << QStringList{"fr-FR", "fr"} << "en"
                                    << "2 results";
    QTest::newRow("system, Mexican Spanish") << "system" << QStringList{"es-MX", "es"} << "es"
                                             << "2 resultados";
    // The system list is walked in order and languages without a catalogue are passed over, so
    // French is skipped and Spanish wins.
    QTest::newRow("system, Spanish second") << "system" << QStringList{"fr-FR", "es-ES"} << "es"
                                            << "2 resultados";
    QTest::newRow("system, English first") << "system" << QStringList{"en-GB", "es-ES"} << "en"
                                           << "2 results";
    QTest::newRow("system, none given") << "system" << QStringList{} << "en"
                                        << "2 results";
    QTest::newRow("empty locale follows the system") << "" << QStringList{"es-AR"} << "es"
                                                     << "2 resultados";
  }
  void activeLanguage() {
    QFETCH(QString, setting);
    QFETCH(QStringList, system);
    QFETCH(QString, expected);
    QFETCH(QString, text);
    // init() returns something that tests true on failure, hence the negation.
    QVERIFY(!init());
    // The list is captured by value because the shared catalogue outlives this row and may call
    // the function later.
    catalog().setSystemLanguages([system] { return system; });
    catalog().setLanguage(setting);
    QCOMPARE(locales::activeLanguage(), expected);
    QCOMPARE(ResultCount(2), text);
    catalog().setLanguage("en");
  }

  // A binding that formats a message re-runs when the language changes, and the signal
  // fires once per real change.
  void languageIsObservable() {
    QVERIFY(!init());
    catalog().setSystemLanguages([] { return QStringList{"es-MX"}; });
    // Set before the spy is attached, so that a switch left over from an earlier test is not
    // counted.
    catalog().setLanguage("en");
    QSignalSpy changed(&catalog(), &Catalog::languageChanged);
    // Reading the text inside the binding is what ties the label to the active language; nothing
    // here updates it by hand.
    QProperty<QString> label([] { return SearchPlaceholder(); });
    QCOMPARE(label.value(), "Search history");

    catalog().setLanguage("es");
    QCOMPARE(label.value(), "Buscar en el historial");
    catalog().setLanguage("system");  // also Spanish here: no change
    QCOMPARE(changed.count(), 1);

    // The setting is still "system", so a new system list alone makes the catalogue choose again.
    // German has no catalogue, which gives English and the second signal.
    catalog().setSystemLanguages([] { return QStringList{"de-DE"}; });
    QCOMPARE(label.value(), "Search history");
    QCOMPARE(changed.count(), 2);
    // Messages::In is bound to its own language and stays Spanish although the active one is now
    // English.
    QCOMPARE(Messages::In("es").SearchPlaceholder(), "Buscar en el historial");
    catalog().setLanguage("en");
  }

  // Other threads format while the UI thread switches language.
  void formatsFromAnyThread() {
    QVERIFY(!init());
    catalog().setLanguage("en");
    // Workers only raise this flag, and the test checks it after joining them. A check that
    // returned earlier would destroy running threads, which ends the program.
    std::atomic<bool> wrong = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&wrong, t] {
        const bool spanish = t % 2;
        // Odd workers use Spanish and even ones English. The language is fixed per worker, so the
        // full text can be compared whatever the main thread switches to.
        const Messages messages = Messages::In(spanish ? "es" : "en");
        for (qint64 n = 0; n < 200; ++n) {
          const QString one = spanish ? QStringLiteral("1 línea") : QStringLiteral("1 line");
          const QString other = (spanish ? QStringLiteral("%1 líneas") : QStringLiteral("%1 lines")).arg(n);
          if (messages.LineCount(n) != (n == 1 ? one : other)) wrong = true;
          // ItemCount follows the active language, which may change at any moment, so only the
          // number in front is certain. Staying below 200 keeps grouping marks out of it.
          if (!ItemCount(n).startsWith(QString::number(n) + ' ')) wrong = true;
        }
      });
    }
    // The last round, i = 49, leaves Spanish active, so English is set again at the end.
    for (int i = 0; i < 50; ++i) catalog().setLanguage(i % 2 ? "es" : "en");
    for (auto& worker : workers) worker.join();
    QVERIFY(!wrong);
    catalog().setLanguage("en");
  }
};

// The guiless main creates only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
