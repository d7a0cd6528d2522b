#include "app/singleinstance.h"

#include "system/system.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {
// How long a second launch keeps trying to reach an instance that holds the lock but may
// still be starting up.
constexpr int kHandOverMs = 5000;
constexpr int kRetryMs = 20;
}  // namespace

SingleInstance::SingleInstance(const QString& dir, QObject* parent)
    : QObject(parent),
      m_socketPath(QDir(dir).filePath(QStringLiteral("vellumbox.sock"))),
      m_lock(QDir(dir).filePath(QStringLiteral("vellumbox.lock"))) {
  // A live holder is never stale however long it runs; a dead one is detected by its PID.
  m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (m_server) m_server->close();
}

SingleInstance::Outcome SingleInstance::acquire(const QStringList& arguments, const QString& workingDir) {
  if (!m_lock.tryLock(0)) {
    if (m_lock.error() != QLockFile::LockFailedError) {
      m_error = QStringLiteral("single instance: cannot create the lock file in %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(m_socketPath).absolutePath()));
      return Outcome::Failed;
    }
    if (handOver(arguments, workingDir, kHandOverMs)) return Outcome::HandedOver;
    m_error = QStringLiteral("single instance: another instance holds the lock but does not answer");
    return Outcome::Failed;
  }
  // Holding the lock means no live instance listens: a socket left here is from a crash.
  QLocalServer::removeServer(m_socketPath);
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(m_socketPath)) {
    m_error = QStringLiteral("single instance: %1").arg(m_server->errorString());
    return Outcome::Failed;
  }
  connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) receive(socket);
  });
  return Outcome::Primary;
}

bool SingleInstance::handOver(const QStringList& arguments, const QString& workingDir, int timeoutMs) {
  QByteArray message;
  {
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments << workingDir;
  }
  // The running instance shows its panel on this message, but Windows lets only the
  // program the user just started take the foreground: hand that right over first.
  qint64 holder = 0;
  if (m_lock.getLockInfo(&holder, nullptr, nullptr) && holder > 0)
    sys::allowForeground(sys::ProcessId(holder));

  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
      socket.write(message);
      socket.flush();
      while (socket.bytesToWrite() > 0 &&
             socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
      }
      const bool sent = socket.bytesToWrite() == 0;
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
      if (sent) return true;
    }
    QThread::msleep(kRetryMs);
  }
  return false;
}

void SingleInstance::receive(QLocalSocket* socket) {
  socket->setParent(this);
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] { *buffer += socket->readAll(); });
  auto finish = [this, socket, buffer] {
    *buffer += socket->readAll();
    socket->deleteLater();
    QDataStream in(*buffer);
    QStringList arguments;
    QString workingDir;
    in >> arguments >> workingDir;
    if (in.status() != QDataStream::Ok) return;  // not one of ours, or cut short
    emit secondInstance(arguments, workingDir);
  };
  if (socket->state() == QLocalSocket::UnconnectedState) {
    finish();
    return;
  }
  connect(socket, &QLocalSocket::disconnected, this, finish);
}
