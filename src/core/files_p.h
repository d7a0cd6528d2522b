#pragma once
// What the portable file helpers need from the platform's own file calls
// (files_unix.cpp, files_windows.cpp).

#include "core/error.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cerrno>
#include <cstring>

namespace files {

inline QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// The path as the user's system writes it (backslashes on Windows): the message reaches the log.
inline Error opError(const char* op, const QString& path, const QString& why) {
  return Error(QStringLiteral("%1 %2: %3").arg(QLatin1String(op), QDir::toNativeSeparators(path), why));
}

// Writes data to path (created or truncated, owner-only), flushed to disk when sync is set.
Error writeData(const QString& path, const QByteArray& data, bool sync);

}  // namespace files
