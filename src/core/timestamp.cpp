#include "core/timestamp.h"

#include <QDateTime>

using namespace std::chrono;

namespace {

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
  Timestamp t;
  t.utc = time_point_cast<nanoseconds>(system_clock::now());
  const qint64 ms = duration_cast<milliseconds>(t.utc.time_since_epoch()).count();
  t.offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
  return t;
}

QString Timestamp::toRfc3339() const {
  const auto local = utc + seconds(offsetSeconds);
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> tod{local - day};

  QString out;
  out.reserve(36);
  put(out, int(ymd.year()), 4);
  out += u'-';
  put(out, unsigned(ymd.month()), 2);
  out += u'-';
  put(out, unsigned(ymd.day()), 2);
  out += u'T';
  put(out, tod.hours().count(), 2);
  out += u':';
  put(out, tod.minutes().count(), 2);
  out += u':';
  put(out, tod.seconds().count(), 2);
  long long frac = tod.subseconds().count();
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
  if (text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u't') || text[13] != u':' ||
      text[16] != u':')
    return std::nullopt;
  const year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

  qsizetype pos = 19;
  long long nanos = 0;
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
    for (; n < 9; ++n) nanos *= 10;
  }
  if (pos >= text.size()) return std::nullopt;

  int offset = 0;
  const QChar zone = text[pos];
  if (zone == u'Z' || zone == u'z') {
    ++pos;
  } else if (zone == u'+' || zone == u'-') {
    const int oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
    if (oh < 0 || om < 0 || text[pos + 3] != u':' || oh > 23 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (zone == u'-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  Timestamp t;
  const auto local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + nanoseconds(nanos);
  t.utc = local - seconds(offset);
  t.offsetSeconds = offset;
  return t;
}
