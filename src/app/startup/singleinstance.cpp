#include "app/startup/singleinstance.h"

#include "app/startup/privatepath.h"
#include "core/files.h"
#include "core/log.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <utility>

namespace {
// How long a second launch keeps trying to reach an instance that holds the lock but may
// still be starting up (it listens once its event loop runs); a holder silent for longer
// is not one.
constexpr int kHandOverMs = 3000;
constexpr int kRetryMs = 20;
const QString kSocketName = QStringLiteral("vellumbox.sock");
}  // namespace

SingleInstance::SingleInstance(QStringList folders, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)) {}

SingleInstance::~SingleInstance() {
  if (m_server) m_server->close();
}

SingleInstance::Outcome SingleInstance::acquire(const QStringList& arguments, const QString& workingDir,
                                                Listen when) {
  for (const QString& dir : std::as_const(m_folders)) {
    QString untrusted;
    const Outcome outcome = acquireIn(dir, arguments, workingDir, &untrusted);
    if (outcome == Outcome::Primary && when == Listen::Now && !listen()) return Outcome::Failed;
    if (untrusted.isEmpty()) return outcome;
    vlog::line(QStringLiteral("vellumbox: single instance: not using %1: %2")
                   .arg(QDir::toNativeSeparators(dir), untrusted));
  }
  m_error = QStringLiteral("single instance: no folder private to this user for the lock and the socket");
  return Outcome::Failed;
}

SingleInstance::Outcome SingleInstance::acquireIn(const QString& dir, const QStringList& arguments,
                                                  const QString& workingDir, QString* untrusted) {
  if (!QFileInfo(dir).isSymLink() && !QFileInfo::exists(dir)) files::makeDir(dir);
  const QString socketPath = QDir(dir).filePath(kSocketName);
  const QString lockPath = QDir(dir).filePath(InstanceLock::fileName());
  const std::pair<QString, PathKind> checked[] = {
      {dir, PathKind::Folder}, {lockPath, PathKind::Entry}, {socketPath, PathKind::Entry}};
  for (const auto& [path, kind] : checked) {
    if (const QString problem = privatePathProblem(path, kind); !problem.isEmpty()) {
      *untrusted = path == dir ? problem : QStringLiteral("%1 %2").arg(QFileInfo(path).fileName(), problem);
      return Outcome::Failed;
    }
  }

  m_folder = dir;
  m_lock = std::make_unique<InstanceLock>(dir);
  InstanceLock::State state = m_lock->take();
  if (state == InstanceLock::State::Held) {
    if (handOver(socketPath, arguments, workingDir, kHandOverMs)) return Outcome::HandedOver;
    // Nobody listens: the lock outlived its holder, and the process ID it names now
    // belongs to another process (or to this one).
    state = m_lock->takeStale();
    if (state == InstanceLock::State::Taken)
      vlog::line(QStringLiteral("vellumbox: single instance: the lock's holder did not answer; the lock was taken over"));
    // Another launch may have taken it over meanwhile.
    if (state == InstanceLock::State::Held && handOver(socketPath, arguments, workingDir, kHandOverMs))
      return Outcome::HandedOver;
  }
  if (state == InstanceLock::State::Held) {
    m_error = QStringLiteral("single instance: another instance holds the lock but does not answer");
    return Outcome::Failed;
  }
  if (state == InstanceLock::State::Failed) {
    m_error = m_lock->error();
    return Outcome::Failed;
  }
  m_socketPath = socketPath;
  return Outcome::Primary;
}

bool SingleInstance::listen() {
  if (m_socketPath.isEmpty()) return m_server != nullptr;
  const QString socketPath = std::exchange(m_socketPath, QString());
  // Holding the lock means no live instance listens: a socket left here is from a crash.
  QLocalServer::removeServer(socketPath);
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(socketPath)) {
    m_error = QStringLiteral("single instance: %1").arg(m_server->errorString());
    return false;
  }
  connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) receive(socket);
  });
  return true;
}

bool SingleInstance::handOver(const QString& socketPath, const QStringList& arguments,
                              const QString& workingDir, int timeoutMs) {
  QByteArray message;
  {
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments << workingDir;
  }
  // The instance holding the lock may not listen yet: keep trying until it does.
  const QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
      // The running instance shows its panel on this message: hand it the right to take
      // the foreground first.
      InstanceLock::allowForeground(socket);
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
  auto dropped = std::make_shared<bool>(false);
  // Read as it comes, and no further than a command line can reach.
  auto take = [socket, buffer, dropped] {
    if (*dropped) return;
    *buffer += socket->read(kMaxMessage + 1 - buffer->size());
    if (buffer->size() <= kMaxMessage) return;
    *dropped = true;
    buffer->clear();
    vlog::line(QStringLiteral("vellumbox: single instance: a message of more than %1 KiB was dropped")
                   .arg(kMaxMessage / 1024));
    socket->abort();
  };
  connect(socket, &QLocalSocket::readyRead, this, take);
  auto finish = [this, socket, buffer, dropped, take] {
    take();
    socket->deleteLater();
    if (*dropped) return;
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
