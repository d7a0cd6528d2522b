#pragma once
// What makes this process the one running instance for a folder, released with the process
// however it ends. Unix: a lock file in the folder naming the process. Windows: a mutex in
// the session's namespace named after the folder; a process ID is no identity there (a
// restarted Wine server hands the same IDs out again, so a lock file could name a live
// stranger, or this very process).

#include <QLockFile>
#include <QString>
#include <memory>

class QLocalSocket;

class InstanceLock {
public:
  explicit InstanceLock(const QString& folder);

  enum class State { Taken, Held, Failed };
  // Failed: error() says why.
  State take();
  // The lock is held but its holder did not answer a hand-over: a lock that can outlive its
  // holder (a file naming a process ID that now belongs to someone else) is removed and
  // taken; one the kernel keeps only for a live holder stays Held.
  State takeStale();
  QString error() const { return m_error; }

  // Lets the instance at the other end of a hand-over bring its window to the foreground,
  // which Windows allows only the program the user just started.
  static void allowForeground(const QLocalSocket& connection);
  // The lock file's name in the folder. On Windows the mutex decides, and the file only
  // names the running instance's process for whoever asks (the update service).
  static QString fileName() { return QStringLiteral("vellumbox.lock"); }
  // Its path, once taken.
  QString filePath() const { return m_file ? m_file->fileName() : QString(); }

private:
  QString m_folder;
  std::unique_ptr<QLockFile> m_file;
  QString m_error;
};
