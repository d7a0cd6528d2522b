/*
 * Composes the program's per-user paths from QStandardPaths; only dataFolder creates a folder, the
 * other functions just return paths.
 */
#include "app/startup/datafolder.h"

#include "core/files.h"

#include <QDir>
#include <QStandardPaths>

Result<QString> dataFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) return Error(QStringLiteral("no application-data folder"));
  if (Error error = files::makeDir(dir)) return error;
  return dir;
}

// Holds two, one or no entries, as either location can be empty.
QStringList instanceFolders() {
  // Never the shared temporary folder, where another user can put a lock or a socket first.
  QStringList folders;
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) folders << runtime;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (!cache.isEmpty()) folders << QDir(cache).filePath(QStringLiteral("run"));
  return folders;
}

QString historyIndexPath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Without the empty check the result would be "/history/items.json", at the root of the file
  // system.
  return dir.isEmpty() ? QString() : dir + QStringLiteral("/history/items.json");
}
