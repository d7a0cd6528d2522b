/*
 * Keeps an instant as whole UTC seconds plus a nanosecond remainder, moves and compares such
 * instants, and converts them to and from RFC 3339 text. Clock readings and nanosecond spans pass
 * through fromUnix, which brings the remainder into range, while the parser fills the fields
 * itself because its fraction is already in range. The offset never alters the stored instant: it
 * is added when text is written and subtracted when text is read.
 */
#include "core/timestamp.h"

#include <QDateTime>
#include <limits>

using namespace std::chrono;

namespace {

constexpr qint64 kNanosPerSecond = 1'000'000'000;
constexpr qint64 kSecondsPerDay = 86'400;
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Division in C++ rounds toward zero, which would put instants before 1970 on the wrong day:
// floorDiv(-1, 86400) is -1, not 0.
qint64 floorDiv(qint64 a, qint64 b) {
  const qint64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The room left is tested before adding, since signed overflow is undefined.
qint64 addSaturating(qint64 a, qint64 b) {
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

// Digits of text[pos, pos+n) as a number, or -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int n) {
  if (pos + n > text.size()) return -1;
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[pos + i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

void put(QString& out, long long v, int width) {
  out += QString::number(v).rightJustified(width, u'0');
}

}  // namespace

Timestamp Timestamp::now() {
  const auto utc = time_point_cast<nanoseconds>(system_clock::now());
  // Milliseconds serve only to look up the local offset; the instant keeps its nanoseconds.
  const qint64 ms = duration_cast<milliseconds>(utc.time_since_epoch()).count();
  return fromSys(utc, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc());
}

Timestamp Timestamp::fromUnix(qint64 seconds, qint64 nanos, int offsetSeconds) {
  Timestamp t;
  t.seconds = addSaturating(seconds, floorDiv(nanos, kNanosPerSecond));
  // The remainder is never negative: -1 ns becomes second -1 with 999,999,999 ns.
  t.nanos = qint32(nanos - floorDiv(nanos, kNanosPerSecond) * kNanosPerSecond);
  t.offsetSeconds = offsetSeconds;
  return t;
}

Timestamp Timestamp::fromSys(sys_time<nanoseconds> utc, int offsetSeconds) {
  return fromUnix(0, utc.time_since_epoch().count(), offsetSeconds);
}

Timestamp Timestamp::plusSeconds(qint64 span) const {
  Timestamp t = *this;
  t.seconds = addSaturating(seconds, span);
  return t;
}

Timestamp operator+(const Timestamp& t, nanoseconds span) {
  const qint64 n = span.count();
  // The remainder of n has the sign of n, so the sum may be negative or exceed a second, and
  // fromUnix carries one second at most. Taking 0.5 s from 0.2 s gives -300,000,000, hence second
  // -1 and 700,000,000.
  Timestamp moved = Timestamp::fromUnix(0, qint64(t.nanos) + n % kNanosPerSecond, t.offsetSeconds);
  moved.seconds = addSaturating(addSaturating(t.seconds, n / kNanosPerSecond), moved.seconds);
  return moved;
}

Timestamp operator-(const Timestamp& t, nanoseconds span) {
  // -min would overflow: take the last nanosecond off separately.
  if (span == nanoseconds::min()) return (t + nanoseconds::max()) + nanoseconds(1);
  return t + (-span);
}

nanoseconds Timestamp::since(const Timestamp& earlier) const {
  // Both second counts are far inside ±2^62 for any parsed or clock time; beyond that the
  // difference is long past the nanosecond range anyway.
  const qint64 limit = kMax / kNanosPerSecond - 1;
  const qint64 a = seconds, b = earlier.seconds;
  if ((b < 0 && a > kMax + b) || (b > 0 && a < kMin + b))
    return a > b ? nanoseconds::max() : nanoseconds::min();
  const qint64 ds = a - b;
  // Within the limit of 9,223,372,035 s, the product and a nanosecond difference of under one
  // second still fit in 64 bits.
  if (ds > limit) return nanoseconds::max();
  if (ds < -limit) return nanoseconds::min();
  return nanoseconds(ds * kNanosPerSecond + (qint64(nanos) - qint64(earlier.nanos)));
}

QString Timestamp::toRfc3339() const {
  const qint64 local = seconds + offsetSeconds;
  const qint64 dayNumber = floorDiv(local, kSecondsPerDay);
  const qint64 secondOfDay = local - dayNumber * kSecondsPerDay;
  const year_month_day ymd{sys_days(days(dayNumber))};

  QString out;
  out.reserve(36);
  put(out, int(ymd.year()), 4);
  out += u'-';
  put(out, unsigned(ymd.month()), 2);
  out += u'-';
  put(out, unsigned(ymd.day()), 2);
  out += u'T';
  put(out, secondOfDay / 3600, 2);
  out += u':';
  put(out, secondOfDay / 60 % 60, 2);
  out += u':';
  put(out, secondOfDay % 60, 2);
  long long frac = nanos;
  // A zero fraction must skip the loop, which would never end on it. 5,000 ns loses three zeros
  // and becomes 5 at width 6, written ".000005".
  if (frac != 0) {
    int width = 9;
    while (frac % 10 == 0) {
      frac /= 10;
      --width;
    }
    out += u'.';
    put(out, frac, width);
  }
  if (offsetSeconds == 0) {
    out += u'Z';
  } else {
    // The sign is written apart, so hours and minutes come from the magnitude: -19800 gives
    // "-05:30".
    const int abs = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    out += offsetSeconds < 0 ? u'-' : u'+';
    put(out, abs / 3600, 2);
    out += u':';
    put(out, abs / 60 % 60, 2);
  }
  return out;
}

std::optional<Timestamp> Timestamp::parseRfc3339(QStringView text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  // The seconds field was read, so the text has at least 19 characters and these positions exist.
  if (text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u't') || text[13] != u':' ||
      text[16] != u':')
    return std::nullopt;
  const year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
  // Dates such as 30 February fail here, and so does a leap second written as 60.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

  qsizetype pos = 19;
  qint32 nanos = 0;
  if (pos < text.size() && text[pos] == u'.') {
    ++pos;
    int n = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
      // Digits past nanoseconds carry no stored precision.
      if (n < 9) nanos = nanos * 10 + (text[pos].unicode() - u'0');
      ++n;
      ++pos;
    }
    if (n == 0) return std::nullopt;
    // ".5" is scaled up to 500,000,000.
    for (; n < 9; ++n) nanos *= 10;
  }
  if (pos >= text.size()) return std::nullopt;

  int offset = 0;
  const QChar zone = text[pos];
  if (zone == u'Z' || zone == u'z') {
    ++pos;
  } else if (zone == u'+' || zone == u'-') {
    const int oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
    // The minutes are checked first: once they are read, the colon's position is known to exist.
    if (oh < 0 || om < 0 || text[pos + 3] != u':' || oh > 23 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (zone == u'-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  const qint64 day = sys_days(ymd).time_since_epoch().count();
  Timestamp t;
  // Local time less its offset is UTC: 01:00:00+01:00 on 1970-01-01 gives 0.
  t.seconds = day * kSecondsPerDay + h * 3600 + mi * 60 + s - offset;
  t.nanos = nanos;
  t.offsetSeconds = offset;
  return t;
}
