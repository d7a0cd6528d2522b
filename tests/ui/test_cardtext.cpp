// The texts of a card, as tables: relative ages across every band, the footer's counts,
// link hosts, path splitting and the home folder.

#include "core/secrets.h"
#include "locales/locales.h"
#include "ui/cardtext.h"

#include <QTest>
#include <chrono>

using namespace std::chrono;
using namespace cardtext;

namespace {

// Builds a moment from wall-clock time in a given zone. The offset is subtracted to reach UTC and
// also passed on in seconds, so the local date can be recovered. For example 23:30 on December 31
// at -5h becomes 04:30 UTC on January 1, with -18000 as the offset.
Timestamp at(sys_days day, hours hour, minutes minute, seconds offset = 0s) {
  return Timestamp::fromSys(sys_time<nanoseconds>(day + hour + minute - offset), int(offset.count()));
}

// A negative d gives a moment after now, which the "in the future" row relies on.
Timestamp before(const Timestamp& now, nanoseconds d) {
  return now - d;
}

// Sets only the kind and the text. Tests for secrets, pins or sources fill in those fields
// themselves.
Item textItem(const QString& text) {
  Item item;
  item.Kind = kind::Text;
  item.Text = text;
  return item;
}

}  // namespace

// Each slot with a _data partner runs once per row of that table, and QFETCH picks up the row's
// columns by name, so the names and types must match on both sides.
class TestCardText : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs this once before the other slots. The language lives in a shared catalog and the
  // expected texts are English, so a slot that changes it has to put it back.
  void initTestCase() { locales::catalog().setLanguage(QStringLiteral("en")); }

  // The rows sit on both sides of each band's edge. Within a band the value is rounded to the
  // nearest unit, halves upwards: 89 s is 1 minute, 90 s is 2, and 60 h, or 2.5 days, is 3 days.
  void ago_data() {
    QTest::addColumn<Timestamp>("t");
    QTest::addColumn<Timestamp>("now");
    QTest::addColumn<QString>("expected");
    const Timestamp now = at(2026y / 6 / 15, 12h, 0min);
    // Every row made here shares one fixed now, so the results don't depend on when the test runs.
    const auto row = [&](const char* name, nanoseconds d, const char* expected) {
      QTest::newRow(name) << before(now, d) << now << QString::fromUtf8(expected);
    };
    row("in the future", -5min, "just now");
    row("44 s", 44s, "just now");
    row("45 s", 45s, "1 minute ago");
    row("89 s", 89s, "1 minute ago");
    row("90 s", 90s, "2 minutes ago");
    row("150 s", 150s, "3 minutes ago");
    // The band is chosen from the exact age, before rounding. This is still under an hour, so it
    // rounds to 60 minutes and doesn't turn into "1 hour ago"; 23 h 40 min gives 24 hours in the
    // same way.
    row("59 min 40 s", 59min + 40s, "60 minutes ago");
    row("1 h", 1h, "1 hour ago");
    row("89 min", 89min, "1 hour ago");
    row("100 min", 100min, "2 hours ago");
    row("23 h 40 min", 23h + 40min, "24 hours ago");
    row("24 h", 24h, "yesterday");
    row("30 h", 30h, "yesterday");
    row("60 h", 60h, "3 days ago");
    row("29 days 13 h", 29 * 24h + 13h, "30 days ago");
    // Past the day counts a date is shown, and the year is left out while it equals now's year.
    // June 15 less 31 days is May 15.
    row("31 days, same year", 31 * 24h, "May 15");
    QTest::newRow("31 days, year before")
        << at(2025y / 12 / 20, 12h, 0min) << at(2026y / 1 / 20, 12h, 0min) << "Dec 20, 2025";
    // Each time's year in the offset it was taken in: New Year's Eve at 23:30 west of
    // Greenwich is already the next year in UTC.
    QTest::newRow("year in own offset")
        << at(2025y / 12 / 31, 23h, 30min, -5h) << at(2026y / 2 / 10, 12h, 0min, -5h) << "Dec 31, 2025";
  }
  void ago() {
    QFETCH(Timestamp, t);
    QFETCH(Timestamp, now);
    QFETCH(QString, expected);
    // The namespace has to be written out, because inside this class the plain name finds the slot
    // and hides the function under test.
    QCOMPARE(cardtext::ago(t, now), expected);
  }

  void footer_data() {
    QTest::addColumn<Item>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("long text") << textItem(QString(1000, u'x')) << "1,000 characters";
    // All five characters count, line feeds included, but the line feeds at the end add no lines,
    // which leaves two.
    QTest::newRow("trailing line feeds") << textItem(QStringLiteral("a\nb\n\n")) << "5 characters · 2 lines";
    QTest::newRow("one line") << textItem(QStringLiteral("hello")) << "5 characters";
    // The text ends in a line feed, yet it is still a single line, so no line count is shown.
    QTest::newRow("one character") << textItem(QStringLiteral("x\n")) << "2 characters";
    // Each emoji takes two UTF-16 units, so counting QString's length would give 4.
    QTest::newRow("code points") << textItem(QStringLiteral("😀😀")) << "2 characters";
    Item files;
    files.Kind = kind::Files;
    for (int i = 0; i < 7; ++i) files.Files << QStringLiteral("/tmp/f%1").arg(i);
    QTest::newRow("files") << files << "7 files";
    Item image;
    image.Kind = kind::Image;
    image.Width = 12345;
    image.Height = 1080;
    // Image dimensions carry no thousands separator, unlike the character count in the first row.
    QTest::newRow("image") << image << "12345 × 1080";
    Item link = textItem(QStringLiteral("https://example.org"));
    link.Kind = kind::Link;
    QTest::newRow("link") << link << "Link";
    Item color = textItem(QStringLiteral("#ff0000"));
    color.Kind = kind::Color;
    QTest::newRow("color") << color << "Color";
  }
  void footer() {
    QFETCH(Item, item);
    QFETCH(QString, expected);
    QCOMPARE(cardtext::footer(item), expected);
  }

  // The countdown under a secret: whole minutes rounded up, never more than the lifetime
  // while the panel clock lags behind the copy, at least one while it is still there.
  void forgetText_data() {
    QTest::addColumn<qint64>("age");  // seconds since the copy, as the panel clock sees it
    QTest::addColumn<qint64>("lifetime");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just copied") << qint64(0) << qint64(600) << false << "Forgotten in 10 minutes";
    // 625 s would be left, which rounds up to 11 minutes; the cap at the lifetime keeps it at 10.
    QTest::newRow("clock behind the copy") << qint64(-25) << qint64(600) << false << "Forgotten in 10 minutes";
    // 539 s are left, just under nine minutes, and they round up to 9.
    QTest::newRow("rounded up") << qint64(61) << qint64(600) << false << "Forgotten in 9 minutes";
    QTest::newRow("last seconds") << qint64(599) << qint64(600) << false << "Forgotten in 1 minute";
    QTest::newRow("overdue") << qint64(700) << qint64(600) << false << "Forgotten in 1 minute";
    QTest::newRow("an hour") << qint64(0) << qint64(3600) << false << "Forgotten in 60 minutes";
    // A lifetime of zero means no expiry by time, so even a large age gives no countdown.
    QTest::newRow("never") << qint64(99999) << qint64(0) << false << "Forgotten when Vellumbox quits";
    // The pin is decided before the age, which is far past this lifetime.
    QTest::newRow("pinned") << qint64(99999) << qint64(60) << true << "Pinned, so it is saved";
  }
  void forgetText() {
    QFETCH(qint64, age);
    QFETCH(qint64, lifetime);
    QFETCH(bool, pinned);
    Item item = textItem(QStringLiteral("password=Tr0ub4dor&3"));
    item.Secret = QStringLiteral("password");
    item.Pinned = pinned;
    // The age is added to the item's own creation time, so the result doesn't depend on the real
    // clock. QTEST reads the "expected" column itself, which is why it isn't fetched above.
    QTEST(cardtext::forgetText(item, lifetime, item.Created.plusSeconds(age)), "expected");
    // The mask counts the whole text, not just the secret's value: nine characters up to the
    // equals sign and eleven after it.
    QCOMPARE(cardtext::maskedText(item), QStringLiteral("Password · 20 characters"));
  }

  // Every rule has a name of its own in both languages.
  void secretNames() {
    for (const char* language : {"en", "es"}) {
      locales::catalog().setLanguage(QString::fromLatin1(language));
      QSet<QString> names;
      // The set drops duplicates, so two rules sharing a name would make it smaller than the rule
      // list.
      for (const secrets::Rule& rule : secrets::rules()) names.insert(cardtext::secretName(rule.name));
      QCOMPARE(names.size(), secrets::rules().size());
    }
    // Later slots compare English texts again.
    locales::catalog().setLanguage(QStringLiteral("en"));
  }

  void cutText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The ellipsis comes on top of the 900 characters kept, so a cut text is 901 long.
    QTest::newRow("1000 characters") << QString(1000, u'x') << QString(900, u'x') + u'…';
    QTest::newRow("exactly 900") << QString(900, u'x') << QString(900, u'x');
    // A surrogate pair is one character and is never split.
    QTest::newRow("pairs") << QString(899, u'x') + QStringLiteral("😀😀")
                           << QString(899, u'x') + QStringLiteral("😀…");
  }
  void cutText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(cut(text, kTextCut), expected);
  }

  void linkHost_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("www. and a domain") << "https://www.example.org/a?b=c"
                                       << "example.org";
    // Removing the prefix leaves nothing, and the empty host is returned as it is.
    QTest::newRow("exactly www.") << "http://www./x"
                                  << "";
    QTest::newRow("www inside") << "https://maps.www.example.org"
                                << "maps.www.example.org";
    QTest::newRow("port") << "http://localhost:8080/api"
                          << "localhost:8080";
    QTest::newRow("surrounding space") << "  https://example.org  "
                                       << "example.org";
    // A space makes the host invalid, so the whole text is returned in place of a host.
    QTest::newRow("not a URL") << "http://exa mple.org"
                               << "http://exa mple.org";
  }
  void linkHost() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(cardtext::linkHost(text), expected);
  }

  void splitPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::newRow("posix") << "/home/ann/notes.txt"
                           << "/home/ann"
                           << "notes.txt";
    QTest::newRow("windows") << "C:\\Users\\ann\\a b.txt"
                             << "C:\\Users\\ann"
                             << "a b.txt";
    // The split is at the last separator of either kind, and those before it stay unchanged.
    QTest::newRow("mixed separators") << "C:\\Users/ann\\x.png"
                                      << "C:\\Users/ann"
                                      << "x.png";
    // A root keeps its separator, since "D:" alone would mean the drive's current folder.
    QTest::newRow("drive root") << "D:\\report.pdf"
                                << "D:\\"
                                << "report.pdf";
    QTest::newRow("posix root") << "/vmlinuz"
                                << "/"
                                << "vmlinuz";
    QTest::newRow("drive relative") << "C:file.txt"
                                    << "C:"
                                    << "file.txt";
    QTest::newRow("bare name") << "file.txt"
                               << ""
                               << "file.txt";
  }
  void splitPath() {
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    const PathParts parts = cardtext::splitPath(path);
    QCOMPARE(parts.dir, dir);
    QCOMPARE(parts.name, name);
  }

  void shortDir_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("under home") << "/home/ann/Documents"
                                << "/home/ann"
                                << "~/Documents";
    QTest::newRow("home itself") << "/home/ann"
                                 << "/home/ann"
                                 << "~";
    QTest::newRow("elsewhere") << "/srv/data"
                               << "/home/ann"
                               << "/srv/data";
    // The home folder must end at a separator or at the end of the path; a bare prefix test would
    // give "~2/x".
    QTest::newRow("a longer name") << "/home/ann2/x"
                                   << "/home/ann"
                                   << "/home/ann2/x";
    // The comparison is case-sensitive, even for Windows paths.
    QTest::newRow("letter case") << "C:\\users\\ann\\x"
                                 << "C:\\Users\\ann"
                                 << "C:\\users\\ann\\x";
    QTest::newRow("windows") << "C:\\Users\\ann\\Desktop"
                             << "C:\\Users\\ann"
                             << "~\\Desktop";
    QTest::newRow("no home") << "/home/ann"
                             << ""
                             << "/home/ann";
    // A root home shortens nothing, otherwise every absolute path would start with a tilde.
    QTest::newRow("home is the root") << "/etc"
                                      << "/"
                                      << "/etc";
  }
  void shortDir() {
    QFETCH(QString, dir);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // Home is passed in, so the rows don't depend on the account running the test.
    QCOMPARE(cardtext::shortDir(dir, home), expected);
  }

  void labels() {
    QCOMPARE(kindLabel(kind::Link), QStringLiteral("Link"));
    QCOMPARE(kindLabel(kind::Color), QStringLiteral("Color"));
    QCOMPARE(kindLabel(kind::Files), QStringLiteral("Files"));
    QCOMPARE(kindLabel(kind::Image), QStringLiteral("Image"));
    // An unknown kind falls back to the text label.
    QCOMPARE(kindLabel(QStringLiteral("sound")), QStringLiteral("Text"));
    Item item;
    QCOMPARE(sourceName(item), QStringLiteral("Unknown source app"));
    item.Source.Name = QStringLiteral("Mail");
    QCOMPARE(sourceName(item), QStringLiteral("Copied from Mail"));
  }
};

// Runs with a QCoreApplication only, so no display is needed; nothing here creates a widget.
QTEST_GUILESS_MAIN(TestCardText)
#include "test_cardtext.moc"
