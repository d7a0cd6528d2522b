#pragma once
// The update service's own thread: the schedule, the checks, the download and the install,
// and every write of the state file. It reaches the window only by posting to the plug-in
// on the UI thread; the plug-in reaches it only by posting here.

#include "app/updates/feedcheck.h"
#include "app/updates/options.h"
#include "app/updates/updatestate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace updates {

class Download;
class FolderLock;

enum class Availability { Enabled, NotConfigured, NotWritable };

// What the worker tells the plug-in; each is called on the worker's thread and posts on.
struct WorkerEvents {
  std::function<void(const CheckResult& result, bool manual)> checked;
  std::function<void(Availability why)> unavailable;  // a check by hand in a copy that cannot update
  std::function<void(qint64 received, qint64 total)> progress;
  std::function<void(const QString& error)> downloadFailed;
  std::function<void(const QString& error)> installFailed;
  // The release is in place; the folder's lock goes with it, to be held through its first start.
  std::function<void(const QString& version, std::shared_ptr<FolderLock> lock)> installed;
  std::function<void()> changed;  // the state the subscribers see
};

class UpdateWorker : public QObject {
  Q_OBJECT
public:
  UpdateWorker(const Options& options, StateFile& state, std::function<Availability()> availability,
               WorkerEvents events);
  ~UpdateWorker() override;

  // All on the worker's thread.
  void begin();
  void check(bool manual);
  void install(const Manifest& manifest);
  void cancel();
  // The choice is already in the state's memory: saves it and reschedules.
  void automaticChecksChanged();
  void skip(const QString& version);
  void markStarted();
  void save();

  // When the schedule checks next; invalid when it does not. Any thread.
  QDateTime nextCheck() const;

private:
  QNetworkAccessManager& network();
  void reschedule();
  void tick();
  void finishCheck(const CheckResult& result, bool manual);

  const Options& m_options;
  StateFile& m_state;
  std::function<Availability()> m_availability;
  WorkerEvents m_events;
  std::unique_ptr<QNetworkAccessManager> m_network;
  std::unique_ptr<QTimer> m_timer;
  QPointer<FeedCheck> m_check;
  bool m_checkManual = false;
  QPointer<Download> m_download;
  // Taken before the download and held to the end of the install, so that two copies
  // sharing one installation never replace the program at once.
  std::shared_ptr<FolderLock> m_installLock;
  bool m_cancelled = false;
};

}  // namespace updates
