// Messages formatted through the built-in catalogue, in English and Spanish: plurals,
// numbers without grouping, the two date skeletons, nested arguments and apostrophes.

#include <QTest>
#include <chrono>

#include "locales/catalog_gen.h"

using namespace locales;
using namespace std::chrono;

namespace {

// Day, hour and minute are the local clock time, and taking the offset away gives UTC. For
// example, 23:30 on March 4 at -5h is stored as 04:30 on March 5 with an offset of -18000 seconds.
Timestamp at(sys_days day, hours hour, minutes minute, seconds offset) {
  // The instant, and the zone the time was taken in.
  return Timestamp::fromSys(day + hour + minute - offset, static_cast<int>(offset.count()));
}

}  // namespace

// The texts are formatted while the rows are built, so the test itself only compares two finished
// strings. Messages::In names the language outright, which keeps the active language out of it and
// needs no setup between rows.
class TestFormat : public QObject {
  Q_OBJECT

private slots:
  void formats_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const Messages en = Messages::In("en");
    const Messages es = Messages::In("es");

    QTest::newRow("en plural zero") << en.ResultCount(0) << "0 results";
    QTest::newRow("en plural one") << en.ResultCount(1) << "1 result";
    QTest::newRow("en plural other") << en.ResultCount(2) << "2 results";
    QTest::newRow("en plural grouped") << en.PrefsKeepOption(2500) << "2,500 items";
    QTest::newRow("es plural one") << es.ResultCount(1) << "1 resultado";
    QTest::newRow("es plural other") << es.ResultCount(2) << "2 resultados";
    // Spanish has a plural form of its own for whole millions, "many", which smaller numbers such
    // as 2 do not reach.
    QTest::newRow("es plural many") << es.ResultCount(1000000) << "1.000.000 resultados";
    QTest::newRow("es plural grouped") << es.PrefsKeepOption(1000) << "1.000 elementos";
    QTest::newRow("en number inside branch") << en.AgoMinutes(5) << "5 minutes ago";
    QTest::newRow("es number inside branch") << es.AgoMinutes(5) << "hace 5 minutos";
    QTest::newRow("es number inside branch, one") << es.AgoDays(1) << "hace 1 día";

    // Pixel sizes are written without grouping in both languages, unlike the counts above. The
    // five-digit rows matter because some locales begin grouping only there.
    QTest::newRow("en group-off") << en.ImageSize(1920, 1080) << "1920 × 1080";
    QTest::newRow("es group-off") << es.ImageSize(1920, 1080) << "1920 × 1080";
    QTest::newRow("en group-off large") << en.ImageSize(12345, 12345) << "12345 × 12345";
    QTest::newRow("es group-off large") << es.ImageSize(12345, 12345) << "12345 × 12345";

    const Timestamp march4 = at(2026y / 3 / 4, 9h, 15min, 0s);
    QTest::newRow("en month day") << en.AgoDate(march4) << "Mar 4";
    QTest::newRow("es month day") << es.AgoDate(march4) << "4 mar";
    QTest::newRow("en month day year") << en.AgoDateYear(march4) << "Mar 4, 2026";
    QTest::newRow("es month day year") << es.AgoDateYear(march4) << "4 mar 2026";
    // A regional tag without a catalogue of its own takes the Spanish texts.
    QTest::newRow("es-MX month day year") << Messages::In("es-MX").AgoDateYear(march4) << "4 mar 2026";
    // Late in the evening west of Greenwich it is already the next day in UTC: the date
    // shown is the one where the time was taken.
    QTest::newRow("own offset, day") << en.AgoDate(at(2026y / 3 / 4, 23h, 30min, -5h)) << "Mar 4";
    // In UTC this is already 01:00 on January 1, 2026, so ignoring the offset would get even the
    // year wrong.
    QTest::newRow("own offset, year")
        << en.AgoDateYear(at(2025y / 12 / 31, 23h, 0min, -2h)) << "Dec 31, 2025";
    // The opposite case: in UTC it is still 15:30 on March 4, one day before the date expected.
    QTest::newRow("own offset, east") << es.AgoDate(at(2026y / 3 / 5, 0h, 30min, 9h)) << "5 mar";

    // The names arrive as one ready-made text, and the number counts only the further files.
    QTest::newRow("en nested names") << en.NotifyMoreFiles(2, "a.txt, b.txt") << "a.txt, b.txt and 2 more";
    QTest::newRow("en nested names, one") << en.NotifyMoreFiles(1, "a.txt") << "a.txt and 1 more";
    QTest::newRow("es nested names") << es.NotifyMoreFiles(2, "a.txt, b.txt") << "a.txt, b.txt y 2 más";

    // The apostrophe is also ICU's quoting character, so a message has to be written such that it
    // survives formatting, with arguments and without.
    QTest::newRow("apostrophe kept") << en.CardExcludeApp("Notepad") << "Don't save copies from Notepad";
    QTest::newRow("apostrophe, no arguments")
        << en.PrefsNotifyUnsupported() << "This system can't show notifications.";
    // Braces, quotes and "#" mean something in a pattern but not in an argument, so copied text
    // must come out unchanged.
    QTest::newRow("argument not re-parsed") << en.EmptyNoMatch("{x} 'y' #") << "Nothing matches “{x} 'y' #”";
    QTest::newRow("es guillemets") << es.EmptyNoMatch("café") << "Nada coincide con «café»";
    // English words these two messages alike, while the next two rows show that Spanish does not.
    // They must therefore stay separate keys.
    QTest::newRow("en same text") << en.NotifyCopiedFrom("Notepad") << en.SourceCopiedFrom("Notepad");
    QTest::newRow("es card source") << es.SourceCopiedFrom("Notepad") << "Copiado desde Notepad";
    QTest::newRow("es notification source") << es.NotifyCopiedFrom("Notepad") << "Copiado de Notepad";
    // The time is itself a formatted message, passed in as plain text.
    QTest::newRow("es two texts")
        << es.PrefsUpdatesLast("hace 5 minutos")
        << "Vellumbox comprueba una vez al día. Última comprobación: hace 5 minutos.";
    QTest::newRow("en ellipsis") << en.TraySettings() << "Settings…";
    QTest::newRow("es middle dot") << es.NotifyImage("1920 × 1080") << "Imagen · 1920 × 1080";
  }
  void formats() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
  }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
