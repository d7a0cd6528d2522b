#pragma once
// The user's changes made while sync is configured but not running, kept in the data folder
// ("sync-pending.jsonl": the folder they are for, then one event a line) until that folder
// takes them at the next start. Without them the folder, which still says the item lives,
// would bring a deleted item back.

#include "core/error.h"
#include "sync/event.h"

#include <QList>
#include <QString>

namespace syncpending {

// Appends events meant for folder; changes kept for another folder are dropped first.
Error append(const QString& dataDir, const QString& folder, const QList<SyncEvent>& events);
// The events kept for folder, as device's; those kept for another folder are dropped (logged).
QList<SyncEvent> load(const QString& dataDir, const QString& folder, const QString& device);
// Once the folder took them.
void clear(const QString& dataDir);

}  // namespace syncpending
