#include "core/timestamp.h"

#include <QTest>

using namespace std::chrono;

namespace {
Timestamp at(long long unixSeconds, long long nanos, int offset) {
  Timestamp t;
  t.utc = sys_time<nanoseconds>(seconds(unixSeconds) + nanoseconds(nanos));
  t.offsetSeconds = offset;
  return t;
}
}  // namespace

class TestTimestamp : public QObject {
  Q_OBJECT
private slots:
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
    QTest::newRow("negative offset crosses midnight")
        << t << 500000000LL << -9 * 3600 - 30 * 60 << "2026-03-03T22:45:02.5-09:30";
    QTest::newRow("before 1970") << -1LL << 0LL << 0 << "1969-12-31T23:59:59Z";
  }
  void format() {
    QFETCH(qint64, unixSeconds);
    QFETCH(qint64, nanos);
    QFETCH(int, offset);
    QFETCH(QString, text);
    const Timestamp ts = at(unixSeconds, nanos, offset);
    QCOMPARE(ts.toRfc3339(), text);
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
    QTest::newRow("more than 9 digits") << "2026-03-04T08:15:02.1234567899Z" << true << t << 123456789LL << 0;
    QTest::newRow("one digit") << "2026-03-04T08:15:02.5Z" << true << t << 500000000LL << 0;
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
    if (!ok) return;
    QFETCH(qint64, unixSeconds);
    QFETCH(qint64, nanos);
    QFETCH(int, offset);
    QVERIFY(*ts == at(unixSeconds, nanos, offset));
  }

  // now() carries nanoseconds and the machine's current offset.
  void nowHasLocalOffset() {
    const Timestamp ts = Timestamp::now();
    const qint64 ms = duration_cast<milliseconds>(ts.utc.time_since_epoch()).count();
    QCOMPARE(ts.offsetSeconds, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc());
    QVERIFY(Timestamp::parseRfc3339(ts.toRfc3339()) == ts);
  }
};

QTEST_GUILESS_MAIN(TestTimestamp)
#include "test_timestamp.moc"
