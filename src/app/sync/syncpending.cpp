/*
 * Stores events in one file whose first line names their folder, followed by one encoded event a
 * line. That first line decides everything: while it matches, new events go at the end and can be
 * read back; when it does not, a write starts the file over and a read yields nothing. No state is
 * held between calls, and reading leaves the file in place, so it must be cleared only once the
 * folder has the events, or they are lost.
 */
#include "app/sync/syncpending.h"

#include "core/files.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString pendingPath(const QString& dataDir) {
  return QDir(dataDir).filePath(QStringLiteral("sync-pending.jsonl"));
}

// Compared byte for byte on both write and read, so the path is cleaned first: /a/b/ and /a/b give
// the same line.
QByteArray header(const QString& folder) {
  QJsonObject o;
  o.insert(QStringLiteral("folder"), QDir::cleanPath(folder));
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

void logLine(const QString& text) {
  vlog::line(QStringLiteral("vellumbox: sync: ") + text);
}

}  // namespace

namespace syncpending {

Error append(const QString& dataDir, const QString& folder, const QList<SyncEvent>& events) {
  if (events.isEmpty()) return {};
  const QString path = pendingPath(dataDir);
  QByteArray lines;
  for (const SyncEvent& e : events) lines += encodeEvent(e) + '\n';
  const QByteArray head = header(folder);
  QFile f(path);
  if (f.open(QIODevice::ReadOnly) && f.readLine() == head) {
    // After a line a crash cut short, on a line of its own.
    char last = '\n';
    if (f.seek(f.size() - 1)) f.getChar(&last);
    if (last != '\n') lines.prepend('\n');
    f.close();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(lines) != lines.size() || !f.flush())
      return Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return {};
  }
  // Reached when the file cannot be opened, is empty or starts with another header; whatever it
  // held is replaced.
  f.close();
  return files::writeFile(path, head + lines);
}

QList<SyncEvent> load(const QString& dataDir, const QString& folder, const QString& device) {
  const QString path = pendingPath(dataDir);
  bool missing = false;
  Result<QByteArray> bytes = files::readSmallFile(path, &missing);
  if (missing) return {};
  if (!bytes.ok()) {
    logLine(QStringLiteral("%1: %2; changes made while sync was off not shared")
                .arg(path, bytes.error().message()));
    return {};
  }
  QList<QByteArray> lines = bytes.value().split('\n');
  // split removed the newline that header ends with, so it is put back to compare.
  if (lines.value(0) + '\n' != header(folder)) {
    logLine(QStringLiteral("%1: kept for another folder; dropped").arg(path));
    return {};
  }
  QList<SyncEvent> out;
  for (qsizetype i = 1; i < lines.size(); ++i)
    // A last line cut short by a crash is all that can fail here.
    if (std::optional<SyncEvent> e = decodeEvent(lines[i], device)) out += *std::move(e);
  return out;
}

void clear(const QString& dataDir) {
  QFile::remove(pendingPath(dataDir));
}

}  // namespace syncpending
