#pragma once
// One instance per user. The running instance holds a lock (instancelock.h) and listens on
// a local socket only its user can open; a second launch finds the lock taken, hands its
// command line over the socket and ends. The lock closes the start-up race (two launches
// at once) and, being tied to a live process, lets a crash leave nothing that blocks the
// next start; a lock whose holder does not answer is treated as left behind.
//
// Both live in a folder private to the user: one that another local user could write to,
// or whose lock file or socket is a link or someone else's, is never trusted (it could
// take this launch's command line, or keep the program from starting). The next folder
// of the list is tried instead, with a log line.

#include "app/startup/instancelock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class SingleInstance : public QObject {
  Q_OBJECT
public:
  // folders: where the lock file and the socket may live, best first; a missing one is
  // made (0700).
  explicit SingleInstance(QStringList folders, QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Outcome { Primary, HandedOver, Failed };
  // When the instance starts to listen: at once, or at listen(), so that a launch can
  // find out whether it is the instance (and hand over if not) before the toolkit's event
  // loop exists; a hand-over needs none.
  enum class Listen { Now, Later };
  // Primary: this process is the instance and listens from now on (or from listen() on).
  // HandedOver: another instance runs and has this launch's arguments. Failed: neither;
  // error() says why.
  Outcome acquire(const QStringList& arguments, const QString& workingDir, Listen when = Listen::Now);
  // After a Primary acquire with Listen::Later; false with error() when it cannot. Later
  // launches keep trying to hand over until then.
  bool listen();
  QString error() const { return m_error; }
  // The folder in use, once acquired.
  QString folder() const { return m_folder; }
  // The lock file in that folder, whose holder is the running instance.
  QString lockPath() const { return m_lock ? m_lock->filePath() : QString(); }

  // A hand-over is a command line: a message longer than this is not one, and its
  // connection is dropped before it costs more memory.
  static constexpr qint64 kMaxMessage = 64 * 1024;

signals:
  // A later launch handed over its arguments and working folder.
  void secondInstance(const QStringList& arguments, const QString& workingDir);

private:
  // untrusted is set (and nothing else done) when the folder is not private.
  Outcome acquireIn(const QString& dir, const QStringList& arguments, const QString& workingDir,
                    QString* untrusted);
  bool handOver(const QString& socketPath, const QStringList& arguments, const QString& workingDir,
                int timeoutMs);
  void receive(QLocalSocket* socket);

  QStringList m_folders;
  QString m_folder;
  std::unique_ptr<InstanceLock> m_lock;
  std::unique_ptr<QLocalServer> m_server;
  QString m_socketPath;  // held, not yet listened on
  QString m_error;
};
