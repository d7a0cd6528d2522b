/*
 * Formats a timestamped line before taking the lock, then writes and flushes it under one mutex.
 * Qt's messages take the same path once the handler is installed, without their type and context.
 */
#include "core/log.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdio>
#include <mutex>

namespace vlog {

namespace {
std::mutex g_mutex;

void qtHandler(QtMsgType, const QMessageLogContext&, const QString& message) { line(message); }
}  // namespace

void line(const QString& text) {
  QByteArray out = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss ")).toUtf8();
  out += text.toUtf8();
  out += '\n';
  std::lock_guard lock(g_mutex);
  std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
  std::fflush(stderr);
}

void installQtHandler() { qInstallMessageHandler(qtHandler); }

}  // namespace vlog
