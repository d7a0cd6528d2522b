#pragma once
// Events for the sync tests, written as "device op hash at [upTo]" (times in seconds).

#include "sync/event.h"

#include <QStringList>

namespace synctest {

inline const qint64 kBase = 1772612102;  // 2026-03-04T08:15:02Z

inline Timestamp at(qint64 s) {
  return Timestamp::fromUnix(kBase + s);
}

// The content hash of a short text, so that a test can name items by their text.
inline QString hashFor(const QString& text) {
  return hashOf(QStringLiteral("text"), text.toUtf8());
}

inline SyncEvent event(const QString& words) {
  const QStringList f = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  SyncEvent e;
  e.device = f.value(0);
  const QString op = f.value(1);
  static const QStringList ops{QStringLiteral("add"),   QStringLiteral("use"), QStringLiteral("delete"),
                               QStringLiteral("clear"), QStringLiteral("pin"), QStringLiteral("unpin")};
  e.op = SyncEvent::Op(ops.indexOf(op));
  int next = 2;
  if (e.op != SyncEvent::Op::Clear) {
    e.hash = hashFor(f.value(next));
    if (e.op == SyncEvent::Op::Add) {
      e.kind = QStringLiteral("text");
      e.text = f.value(next);
    }
    ++next;
  }
  e.at = at(f.value(next++).toLongLong());
  if (e.op == SyncEvent::Op::Delete || e.op == SyncEvent::Op::Clear) e.upTo = at(f.value(next).toLongLong());
  return e;
}

inline QList<SyncEvent> events(const QStringList& lines) {
  QList<SyncEvent> out;
  for (const QString& s : lines) out += event(s);
  return out;
}

}  // namespace synctest
