#pragma once
// One instance per user. The running instance holds a lock file and listens on a local
// socket only its user can open; a second launch finds the lock taken, hands its command
// line over the socket and ends. The lock closes the start-up race (two launches at once)
// and, being tied to a live process, lets a crash leave nothing that blocks the next start.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class SingleInstance : public QObject {
  Q_OBJECT
public:
  // dir holds the lock file and the socket; it must be private to the user.
  explicit SingleInstance(const QString& dir, QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Outcome { Primary, HandedOver, Failed };
  // Primary: this process is the instance and listens from now on. HandedOver: another
  // instance runs and has this launch's arguments. Failed: neither; error() says why.
  Outcome acquire(const QStringList& arguments, const QString& workingDir);
  QString error() const { return m_error; }

signals:
  // A later launch handed over its arguments and working folder.
  void secondInstance(const QStringList& arguments, const QString& workingDir);

private:
  bool handOver(const QStringList& arguments, const QString& workingDir, int timeoutMs);
  void receive(QLocalSocket* socket);

  QString m_socketPath;
  QLockFile m_lock;
  std::unique_ptr<QLocalServer> m_server;
  QString m_error;
};
