/*
 * Converts sync events to compact JSON and back, and picks the time stamp for a new one. Which
 * fields a line carries depends on its operation, so encodeEvent() and decodeEvent() must agree on
 * these conditions: a field written under one and required under another would make a device's own
 * lines unreadable.
 */
#include "sync/event.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace {

struct OpName {
  SyncEvent::Op op;
  const char* name;
};
// Used in both directions. An operation missing here would be written without "op", and
// decodeEvent() would then reject the line.
constexpr std::array kOps{
    OpName{SyncEvent::Op::Add, "add"},       OpName{SyncEvent::Op::Use, "use"},
    OpName{SyncEvent::Op::Delete, "delete"}, OpName{SyncEvent::Op::Clear, "clear"},
    OpName{SyncEvent::Op::Pin, "pin"},       OpName{SyncEvent::Op::Unpin, "unpin"},
};

std::optional<Timestamp> timeOf(const QJsonObject& o, const char* key) {
  // A missing or non-text value reaches the parser as an empty text.
  return Timestamp::parseRfc3339(o.value(QLatin1String(key)).toString());
}

}  // namespace

QByteArray encodeEvent(const SyncEvent& e) {
  QJsonObject o;
  for (const OpName& n : kOps)
    if (n.op == e.op) o.insert(QStringLiteral("op"), QLatin1String(n.name));
  o.insert(QStringLiteral("at"), e.at.toRfc3339());
  if (e.op != SyncEvent::Op::Clear) o.insert(QStringLiteral("hash"), e.hash);
  if (e.op == SyncEvent::Op::Delete || e.op == SyncEvent::Op::Clear)
    o.insert(QStringLiteral("upTo"), e.upTo.toRfc3339());
  if (e.op == SyncEvent::Op::Add) {
    o.insert(QStringLiteral("kind"), e.kind);
    // Empty fields are left out. decodeEvent() reads a missing one as empty, so the event comes
    // back the same.
    if (!e.text.isEmpty()) o.insert(QStringLiteral("text"), e.text);
    if (!e.html.isEmpty()) o.insert(QStringLiteral("html"), e.html);
    if (!e.files.isEmpty()) o.insert(QStringLiteral("files"), QJsonArray::fromStringList(e.files));
    // The dimensions travel only with a blob; without one they are not written and decode as 0.
    if (!e.blob.isEmpty()) {
      o.insert(QStringLiteral("blob"), e.blob);
      o.insert(QStringLiteral("width"), e.width);
      o.insert(QStringLiteral("height"), e.height);
    }
    QJsonObject app;
    if (!e.source.Name.isEmpty()) app.insert(QStringLiteral("name"), e.source.Name);
    if (!e.source.ID.isEmpty()) app.insert(QStringLiteral("id"), e.source.ID);
    if (!e.source.Path.isEmpty()) app.insert(QStringLiteral("path"), e.source.Path);
    if (!app.isEmpty()) o.insert(QStringLiteral("app"), app);
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SyncEvent> decodeEvent(const QByteArray& json, const QString& device) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  SyncEvent e;
  e.device = device;
  const QString op = o.value(QStringLiteral("op")).toString();
  // Needed because e.op starts as Add: without the flag an unknown operation would be taken for an
  // Add.
  bool known = false;
  for (const OpName& n : kOps)
    if (op == QLatin1String(n.name)) e.op = n.op, known = true;
  const std::optional<Timestamp> at = timeOf(o, "at");
  if (!known || !at) return std::nullopt;
  e.at = *at;
  if (e.op != SyncEvent::Op::Clear) {
    e.hash = o.value(QStringLiteral("hash")).toString();
    // Every operation but Clear concerns one piece of content, so a line without its hash is
    // refused.
    if (e.hash.isEmpty()) return std::nullopt;
  }
  if (e.op == SyncEvent::Op::Delete || e.op == SyncEvent::Op::Clear) {
    const std::optional<Timestamp> upTo = timeOf(o, "upTo");
    // A removal without its limit is refused as a whole; nothing is assumed for the missing time.
    if (!upTo) return std::nullopt;
    e.upTo = *upTo;
  }
  if (e.op == SyncEvent::Op::Add) {
    e.kind = o.value(QStringLiteral("kind")).toString();
    if (e.kind.isEmpty()) return std::nullopt;
    e.text = o.value(QStringLiteral("text")).toString();
    e.html = o.value(QStringLiteral("html")).toString();
    // A missing list gives no files, while an entry that is not a text still adds an empty one.
    for (const QJsonValue& f : o.value(QStringLiteral("files")).toArray()) e.files += f.toString();
    e.blob = o.value(QStringLiteral("blob")).toString();
    e.width = o.value(QStringLiteral("width")).toInteger();
    e.height = o.value(QStringLiteral("height")).toInteger();
    const QJsonObject app = o.value(QStringLiteral("app")).toObject();
    e.source.Name = app.value(QStringLiteral("name")).toString();
    e.source.ID = app.value(QStringLiteral("id")).toString();
    e.source.Path = app.value(QStringLiteral("path")).toString();
  }
  return e;
}

Timestamp nextStamp(const Timestamp& clock, const Timestamp& newestSeen) {
  // Strictly before: on a tie the stamp is moved on as well, so it never equals the newest one
  // seen.
  if (newestSeen.before(clock)) return clock;
  // With the clock at 10:00:00 and the newest stamp at 10:00:05, the result is one nanosecond
  // after 10:00:05.
  Timestamp next = newestSeen + std::chrono::nanoseconds(1);
  // Only the point in time follows the other stamp; the offset stays that of this device's clock.
  next.offsetSeconds = clock.offsetSeconds;
  return next;
}
