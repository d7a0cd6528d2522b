#pragma once
// A point in time with nanosecond precision and the UTC offset it was taken in.
// QDateTime keeps only milliseconds, which "items.json" must not lose.

#include <QString>
#include <chrono>
#include <optional>

struct Timestamp {
  std::chrono::sys_time<std::chrono::nanoseconds> utc{};
  int offsetSeconds = 0;  // local offset from UTC when the time was taken

  // The current time in the machine's local offset.
  static Timestamp now();
  // RFC 3339 in the stored offset ("Z" for zero), fraction to nanoseconds with trailing
  // zeros dropped, no fraction when it is zero.
  QString toRfc3339() const;
  static std::optional<Timestamp> parseRfc3339(QStringView text);

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};
