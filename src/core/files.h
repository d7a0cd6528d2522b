#pragma once
// File helpers: everything the program writes is owner-only (files 0600, folders 0700).

#include "core/error.h"

#include <QByteArray>
#include <QString>

namespace files {

// Creates the folder and any missing parents, each with mode 0700; folders that exist
// keep their mode.
Error makeDir(const QString& path);

// Writes data to path in place (created or truncated), mode 0600.
Error writeFile(const QString& path, const QByteArray& data);

// Writes data to path (created or truncated, mode 0600) and flushes it to disk.
Error writeFileSynced(const QString& path, const QByteArray& data);

// Renames from over to in one step (replacing to) and makes the rename durable.
Error renameOver(const QString& from, const QString& to);

// Writes data to tempPath, flushes it to disk, then renames it over path in one step,
// so a crash leaves the old or the new content, never a partial file. On failure the
// temporary file is removed and path is untouched.
Error replaceFile(const QString& path, const QString& tempPath, const QByteArray& data);

// What tells one version of a file from the next: a new file renamed over it or a write
// changes at least one of these. Not found: all zero.
struct Stamp {
  quint64 device = 0, node = 0;
  qint64 size = 0, modified = 0, changed = 0;
  bool exists = false;

  friend bool operator==(const Stamp&, const Stamp&) = default;
};
Stamp stampOf(const QString& path);

// Reads the whole file. notFound is set when it does not exist. spare: bytes of capacity
// to leave after the data, for a reader that needs room past the end.
Result<QByteArray> readFile(const QString& path, bool* notFound = nullptr, qsizetype spare = 0);

// What a settings-like file the program reads whole at start may weigh: far above any real
// one, low enough that a hostile one costs nothing to refuse.
inline constexpr qint64 kSmallFileLimit = 8 * 1024 * 1024;

// Reads the whole file when it is a regular file of at most maxSize bytes. It is opened
// without blocking and its type is checked on the opened file before any read, so a FIFO
// or a device in its place (or a link to one) is refused at once instead of hanging or
// filling the memory; no more than maxSize bytes are read whatever its size says.
// notFound is set when it does not exist.
Result<QByteArray> readSmallFile(const QString& path, bool* notFound = nullptr,
                                 qint64 maxSize = kSmallFileLimit);

}  // namespace files
