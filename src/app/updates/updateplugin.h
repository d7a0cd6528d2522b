#pragma once
// The update service: registered at start-up, it checks the signed feed once a day (from
// the last check, so a restart does not check again at once), offers a newer release in
// its own window, downloads and verifies it, puts it in place of the program and asks for
// a restart; the process then watches the new version's first start (trial.h).
//
// Threads: the window and the menu item live on the UI thread; the schedule, the network,
// the disk and the state file's writes on the service's own thread (UpdateWorker).

#include "app/updates/options.h"
#include "app/updates/trial.h"
#include "app/updates/updatestate.h"
#include "app/updates/updatewindow.h"
#include "app/updates/updateworker.h"
#include "core/error.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <map>
#include <memory>
#include <optional>

class QAction;

namespace updates {

class UpdatePlugin : public QObject {
  Q_OBJECT
public:
  // Reads the state file and starts the service's thread and schedule. Fails only for a
  // build that gives no usable version or folder.
  static Result<std::unique_ptr<UpdatePlugin>> Register(Options options);
  ~UpdatePlugin() override;

  bool automaticChecks() const;                                    // any thread
  void check();                                                    // UI thread
  bool enabled();                                                  // never the UI thread
  QDateTime lastCheck() const;                                     // any thread
  QAction* menuItem(QObject* parent);                              // UI thread
  std::function<void()> onChange(std::function<void()> callback);  // any thread
  void setAutomaticChecks(bool on);                                // UI thread
  void reportStarted();                                            // UI thread
  QString takeRolledBack();                                        // UI thread

  // The first start to watch once the event loop has ended, after restartRequested.
  std::optional<Trial> pendingTrial() const { return m_trial; }
  // When the schedule checks next; invalid when it does not. Any thread.
  QDateTime nextCheck() const;
  // The service's window, once it has been shown.
  UpdateWindow* window() const { return m_window; }

signals:
  // A release is in place of the program: quit, then run pendingTrial.
  void restartRequested();
  // The window offers this version.
  void offered(const QString& version);

private:
  explicit UpdatePlugin(Options options);
  Availability availability() const;
  Availability computeAvailability() const;
  void notifySubscribers();
  UpdateWindow& ensureWindow();
  void post(std::function<void(UpdateWorker&)> fn);

  // On the UI thread, posted by the worker.
  void checked(const CheckResult& result, bool manual);
  void unavailable(Availability why);
  void installed(const QString& version, std::shared_ptr<FolderLock> lock);

  Options m_options;
  StateFile m_state;
  QThread m_thread;
  UpdateWorker* m_worker = nullptr;

  mutable QMutex m_availabilityMu;
  mutable std::optional<Availability> m_availability;

  QMutex m_subscribersMu;
  std::map<quint64, std::function<void()>> m_subscribers;
  quint64 m_nextSubscriber = 0;

  QPointer<UpdateWindow> m_window;
  std::optional<Manifest> m_offer;
  std::optional<Trial> m_trial;
};

}  // namespace updates
