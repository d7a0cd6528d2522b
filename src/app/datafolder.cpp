#include "app/datafolder.h"

#include "core/files.h"

#include <QDir>
#include <QStandardPaths>

Result<QString> dataFolder() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) return Error(QStringLiteral("no application-data folder"));
  if (Error error = files::makeDir(dir)) return error;
  return dir;
}

QString runtimeFolder() {
  // Qt makes sure this one exists and is owner-only (XDG_RUNTIME_DIR, or a private
  // fallback under the temporary folder).
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}
