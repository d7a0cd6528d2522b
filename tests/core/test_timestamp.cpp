/*
 * Checks that Timestamp turns seconds, nanoseconds and a UTC offset into RFC 3339 text and back,
 * and that its arithmetic carries and saturates. The text tests are data-driven: Qt Test runs a
 * _data slot first, then calls its partner once per row, and QFETCH picks columns by name and
 * exact type. The instants expected from parsing are built from plain numbers through at(), so the
 * parser isn't its own yardstick there. Rows share no state.
 */
#include "core/timestamp.h"

#include <QTest>
#include <limits>

using namespace std::chrono;

namespace {
Timestamp at(long long unixSeconds, long long nanos, int offset) {
  return Timestamp::fromUnix(unixSeconds, nanos, offset);
}
}  // namespace

class TestTimestamp : public QObject {
  Q_OBJECT
private slots:
  // A row holds an instant in Unix seconds, the nanoseconds on top, the local offset in seconds
  // and the expected text. The offset changes how the instant is written, not which instant it is.
  void format_data() {
    QTest::addColumn<qint64>("unixSeconds");
    QTest::addColumn<qint64>("nanos");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // 2026-03-04T08:15:02Z
    const qint64 t = 1772612102;
    QTest::newRow("offset, trailing zeros dropped")
        << t << 123456700LL << 3600 << "2026-03-04T09:15:02.1234567+01:00";
    QTest::newRow("zero offset is Z") << t << 1LL << 0 << "2026-03-04T08:15:02.000000001Z";
    QTest::newRow("no fraction") << t << 0LL << 0 << "2026-03-04T08:15:02Z";
    // The offset is -34200 seconds, so 08:15:02 becomes 22:45:02 on the day before. Both terms
    // need their minus sign.
    QTest::newRow("negative offset crosses midnight")
        << t << 500000000LL << -9 * 3600 - 30 * 60 << "2026-03-03T22:45:02.5-09:30";
    QTest::newRow("before 1970") << -1LL << 0LL << 0 << "1969-12-31T23:59:59Z";
    // Past what a 64-bit count of nanoseconds holds (1678-2262), to the ends of the range.
    QTest::newRow("year 1") << -62135596800LL << 1LL << 0 << "0001-01-01T00:00:00.000000001Z";
    // The year limit applies to local time: this instant is still 23:00 UTC on the last day of
    // year 0, and the hour of offset brings it into year 1.
    QTest::newRow("year 1, local offset before UTC's year 1")
        << -62135596800LL - 3600 << 0LL << 3600 << "0001-01-01T00:00:00+01:00";
    // 10426881600 s is about 1.04e19 ns, above the signed 64-bit limit of about 9.22e18.
    QTest::newRow("year 2300") << 10426881600LL << 250000000LL << -5 * 3600 << "2300-06-01T07:00:00.25-05:00";
    QTest::newRow("year 9999, last nanosecond")
        << 253402300799LL << 999999999LL << 0 << "9999-12-31T23:59:59.999999999Z";
    QTest::newRow("year 9999, local offset past UTC's year 9999")
        << 253402300799LL + 12 * 3600 << 0LL << -12 * 3600 << "9999-12-31T23:59:59-12:00";
  }
  void format() {
    QFETCH(qint64, unixSeconds);
    QFETCH(qint64, nanos);
    QFETCH(int, offset);
    QFETCH(QString, text);
    const Timestamp ts = at(unixSeconds, nanos, offset);
    QCOMPARE(ts.toRfc3339(), text);
    // The way back must restore the same value, so a row tests writing and reading together.
    const std::optional<Timestamp> back = Timestamp::parseRfc3339(text);
    QVERIFY(back);
    QVERIFY(*back == ts);
  }

  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("unixSeconds");
    QTest::addColumn<qint64>("nanos");
    QTest::addColumn<int>("offset");
    const qint64 t = 1772612102;
    QTest::newRow("lower-case t and z") << "2026-03-04t08:15:02z" << true << t << 0LL << 0;
    QTest::newRow("offset") << "2026-03-04T10:15:02+02:00" << true << t << 0LL << 7200;
    QTest::newRow("explicit zero offset") << "2026-03-04T08:15:02+00:00" << true << t << 0LL << 0;
    // Digits past the ninth are cut, not rounded: rounding would give 123456790.
    QTest::newRow("more than 9 digits") << "2026-03-04T08:15:02.1234567899Z" << true << t << 123456789LL << 0;
    QTest::newRow("one digit") << "2026-03-04T08:15:02.5Z" << true << t << 500000000LL << 0;
    // Rejected rows carry zeros only to fill their columns; parse() returns before fetching them.
    QTest::newRow("no zone") << "2026-03-04T08:15:02" << false << 0LL << 0LL << 0;
    QTest::newRow("empty fraction") << "2026-03-04T08:15:02.Z" << false << 0LL << 0LL << 0;
    QTest::newRow("space separator") << "2026-03-04 08:15:02Z" << false << 0LL << 0LL << 0;
    QTest::newRow("30 February") << "2026-02-30T08:15:02Z" << false << 0LL << 0LL << 0;
    QTest::newRow("hour 24") << "2026-03-04T24:00:00Z" << false << 0LL << 0LL << 0;
    QTest::newRow("offset without colon") << "2026-03-04T08:15:02+0100" << false << 0LL << 0LL << 0;
    QTest::newRow("trailing text") << "2026-03-04T08:15:02Zx" << false << 0LL << 0LL << 0;
    QTest::newRow("empty") << "" << false << 0LL << 0LL << 0;
    QTest::newRow("date only") << "2026-03-04" << false << 0LL << 0LL << 0;
  }
  void parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const std::optional<Timestamp> ts = Timestamp::parseRfc3339(text);
    QCOMPARE(ts.has_value(), ok);
    // A rejected text leaves the optional empty, so it must not be dereferenced below.
    if (!ok) return;
    QFETCH(qint64, unixSeconds);
    QFETCH(qint64, nanos);
    QFETCH(int, offset);
    QVERIFY(*ts == at(unixSeconds, nanos, offset));
  }

  // Spans across the whole range: carries through the seconds, order by instant only, and
  // differences held at the ends of the nanosecond range rather than wrapped.
  void arithmetic() {
    const Timestamp year1 = *Timestamp::parseRfc3339(u"0001-01-01T00:00:00Z");
    const Timestamp year9999 = *Timestamp::parseRfc3339(u"9999-12-31T23:59:59.999999999Z");
    const Timestamp t = at(1772612102, 999999999, 3600);
    // 999999999 ns plus one carries into the next second and leaves 0 ns; the offset stays as it
    // was.
    QVERIFY((t + nanoseconds(1)) == at(1772612103, 0, 3600));
    QVERIFY((t - nanoseconds(1'000'000'000)) == at(1772612101, 999999999, 3600));
    QVERIFY((t - hours(24 * 365 * 200)).before(t));
    QVERIFY(((t + nanoseconds::max()) - nanoseconds::max()) == t);
    // Subtracting the minimum moves forward by 2^63 ns, one more than the maximum, so since() has
    // to stop at the maximum. Simply negating the argument would overflow.
    QVERIFY((t - nanoseconds::min()).since(t) == nanoseconds::max());
    QVERIFY(year1.before(year9999) && !year9999.before(year1));
    QVERIFY(!at(5, 0, 0).before(at(5, 0, 3600)) && !at(5, 0, 3600).before(at(5, 0, 0)));
    QCOMPARE(year9999.since(year1), nanoseconds::max());
    QCOMPARE(year1.since(year9999), nanoseconds::min());
    // Two seconds less 2 ns, with the offsets playing no part: the nanosecond difference is
    // negative and borrows from the seconds.
    QCOMPARE(at(10, 5, 0).since(at(8, 7, 7200)), nanoseconds(1'999'999'998));
    // Adding the minimum to year 1's negative seconds would overflow; the sum is held at the limit
    // instead. The next check does the same at the upper end.
    QCOMPARE(year1.plusSeconds(std::numeric_limits<qint64>::min()).seconds,
             std::numeric_limits<qint64>::min());
    QCOMPARE(year9999.plusSeconds(std::numeric_limits<qint64>::max()).seconds,
             std::numeric_limits<qint64>::max());
  }

  // now() carries nanoseconds and the machine's current offset.
  void nowHasLocalOffset() {
    const Timestamp ts = Timestamp::now();
    const qint64 ms = qint64(ts.msSinceEpoch());
    // Qt is asked for the offset at the timestamp's own instant, not at a second reading of the
    // clock, so a daylight-saving change in between can't upset the comparison.
    QCOMPARE(ts.offsetSeconds, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc());
    QVERIFY(Timestamp::parseRfc3339(ts.toRfc3339()) == ts);
  }
};

QTEST_GUILESS_MAIN(TestTimestamp)
#include "test_timestamp.moc"
