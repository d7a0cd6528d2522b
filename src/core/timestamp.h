#pragma once
// A point in time with nanosecond precision and the UTC offset it was taken in.
// QDateTime keeps only milliseconds, which "items.json" must not lose, and a 64-bit count
// of nanoseconds spans only 1678-2262: seconds and nanoseconds apart cover every year an
// RFC 3339 text can hold, and no arithmetic here can overflow.

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

struct Timestamp {
  qint64 seconds = 0;     // since 1970-01-01T00:00:00Z, negative before
  qint32 nanos = 0;       // 0 to 999,999,999 past those seconds
  int offsetSeconds = 0;  // local offset from UTC when the time was taken

  // The current time in the machine's local offset.
  static Timestamp now();
  // The instant given as seconds and any nanoseconds (carried into the seconds).
  static Timestamp fromUnix(qint64 seconds, qint64 nanos = 0, int offsetSeconds = 0);
  static Timestamp fromSys(std::chrono::sys_time<std::chrono::nanoseconds> utc, int offsetSeconds = 0);

  // RFC 3339 in the stored offset ("Z" for zero), fraction to nanoseconds with trailing
  // zeros dropped, no fraction when it is zero.
  QString toRfc3339() const;
  static std::optional<Timestamp> parseRfc3339(QStringView text);

  // Moved by a span, keeping the offset. Far beyond any calendar year the seconds stop
  // at the ends of their range instead of wrapping.
  Timestamp plusSeconds(qint64 span) const;
  friend Timestamp operator+(const Timestamp& t, std::chrono::nanoseconds span);
  friend Timestamp operator-(const Timestamp& t, std::chrono::nanoseconds span);
  // This instant minus the earlier one, held at the ends of the nanosecond range (about
  // ±292 years) when it is longer.
  std::chrono::nanoseconds since(const Timestamp& earlier) const;
  // Instant order; the offset plays no part.
  bool before(const Timestamp& other) const {
    return seconds < other.seconds || (seconds == other.seconds && nanos < other.nanos);
  }
  // Milliseconds since 1970 for the toolkit's and ICU's date calls.
  double msSinceEpoch() const { return double(seconds) * 1000.0 + double(nanos) / 1e6; }

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// Instant order with the offset as the last tie-break, so that every device keeps the same
// one of two equal instants.
inline bool laterThan(const Timestamp& a, const Timestamp& b) {
  if (a.before(b)) return false;
  if (b.before(a)) return true;
  return a.offsetSeconds > b.offsetSeconds;
}
