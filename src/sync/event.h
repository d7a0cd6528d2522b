#pragma once
// One event of a device's log in the sync folder, and its JSON line (before sealing).
// Times are the writing device's stamps (nextStamp), never another device's.

#include "core/item.h"
#include "core/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct SyncEvent {
  enum class Op { Add, Use, Delete, Clear, Pin, Unpin };
  Op op = Op::Add;
  // Whose log it came from: the folder's path says so, the line does not repeat it.
  QString device;
  QString hash;  // the content hash (hashOf); empty for Clear
  Timestamp at;
  // Delete and Clear: the newest use the writer had seen of the content (Delete) or in its
  // whole history (Clear); nothing used later is removed.
  Timestamp upTo;

  // Add: the content. Blob names the sealed image in "blobs/".
  QString kind;
  QString text;
  QString html;
  QStringList files;
  QString blob;
  qint64 width = 0;
  qint64 height = 0;
  SourceApp source;  // Name, ID and Path only

  friend bool operator==(const SyncEvent&, const SyncEvent&) = default;
};

// The line's plain JSON, without device.
QByteArray encodeEvent(const SyncEvent& event);
// Nothing for a line that is not an event this build knows.
std::optional<SyncEvent> decodeEvent(const QByteArray& json, const QString& device);

// A device's stamp for its next event: its clock, but always after the newest stamp it has
// seen from any device, so an event made after seeing another sorts after it even when
// this clock runs behind.
Timestamp nextStamp(const Timestamp& clock, const Timestamp& newestSeen);
