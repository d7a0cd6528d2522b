/*
 * Runs the UI-thread side of updating: it checks the options, starts a worker on its own thread
 * and turns the worker's outcomes into window messages, offers and a restart request. Calls reach
 * the worker as queued functions, and its events return the same way, except change notices, which
 * run subscribers on the thread that raises them. Both sides share one state object: settings
 * change in memory here and are saved over there. An installed release leaves a trial behind,
 * which the caller collects after the restart request.
 */
#include "app/updates/updateplugin.h"

#include "app/updates/install.h"
#include "app/updates/signature.h"
#include "app/updates/updatewindow.h"
#include "core/log.h"
#include "locales/catalog_gen.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace updates {

Result<std::unique_ptr<UpdatePlugin>> UpdatePlugin::Register(Options options) {
  if (parseVersion(options.version).isNull())
    return Error(
        QStringLiteral("update service: the version \"%1\" is not a version number").arg(options.version));
  if (options.dataDir.isEmpty() || options.program.isEmpty())
    return Error(QStringLiteral("update service: no data folder or program"));
  // The options are checked before this because the constructor already starts the thread. The
  // constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<UpdatePlugin>(new UpdatePlugin(std::move(options)));
}

UpdatePlugin::UpdatePlugin(Options options)
    : m_options(std::move(options)),
      m_state(QDir(m_options.dataDir).filePath(QString::fromUtf16(kStateFile))) {
  // The events read m_options and not the parameter, which has been moved from. The options are
  // declared before the state, whose path is built from them.
  WorkerEvents events;
  // Each outcome reaches the window by a post to the UI thread.
  events.checked = [this](const CheckResult& result, bool manual) {
    // With this object as the context, the call runs on its thread, and Qt drops it if the object
    // is destroyed first. The captures are copies, since the references end with the event.
    QMetaObject::invokeMethod(
        this, [this, result, manual] { checked(result, manual); }, Qt::QueuedConnection);
  };
  events.unavailable = [this](Availability why) {
    QMetaObject::invokeMethod(
        this, [this, why] { unavailable(why); }, Qt::QueuedConnection);
  };
  events.progress = [this](qint64 received, qint64 total) {
    QMetaObject::invokeMethod(
        this, [this, received, total] { ensureWindow().showProgress(received, total); },
        Qt::QueuedConnection);
  };
  events.downloadFailed = [this](const QString& error) {
    QMetaObject::invokeMethod(
        this, [this, error] { ensureWindow().showMessage(locales::UpdateDownloadFailed(error)); },
        Qt::QueuedConnection);
  };
  events.installFailed = [this](const QString& error) {
    QMetaObject::invokeMethod(
        this, [this, error] { ensureWindow().showMessage(locales::UpdateInstallFailed(error)); },
        Qt::QueuedConnection);
  };
  // The queued call holds a share of the folder lock, so the lock is not released on the way
  // between the threads.
  events.installed = [this](const QString& version, std::shared_ptr<FolderLock> lock) {
    QMetaObject::invokeMethod(
        this, [this, version, lock] { installed(version, lock); }, Qt::QueuedConnection);
  };
  // Not queued: subscribers run on the calling thread and must move to the UI thread themselves if
  // they touch widgets.
  events.changed = [this] { notifySubscribers(); };

  m_worker = new UpdateWorker(
      m_options, m_state, [this] { return availability(); }, std::move(events));
  m_worker->moveToThread(&m_thread);
  // Deleting the worker when its thread finishes means that no event handler of its own can still
  // be running.
  connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  m_thread.setObjectName(QStringLiteral("updates"));
  m_thread.start();
  post([](UpdateWorker& w) { w.begin(); });
}

UpdatePlugin::~UpdatePlugin() {
  // The thread must end before the members go, because the worker's callbacks use this object and
  // its state. The wait has no limit, so a worker function still running holds up the destructor.
  m_thread.quit();
  m_thread.wait();
  delete m_window.data();
}

void UpdatePlugin::post(std::function<void(UpdateWorker&)> fn) {
  // The pointer is copied so that the queued function does not need this object. Functions posted
  // from one thread run in the order they were posted.
  UpdateWorker* worker = m_worker;
  QMetaObject::invokeMethod(
      worker, [worker, fn = std::move(fn)] { fn(*worker); }, Qt::QueuedConnection);
}

Availability UpdatePlugin::availability() const {
  // The lock is held through the computation, so two threads cannot both do it and log the reason
  // twice. The answer is kept for the life of the service: a folder made writable later counts
  // from the next start.
  QMutexLocker lock(&m_availabilityMu);
  if (!m_availability) m_availability = computeAvailability();
  return *m_availability;
}

Availability UpdatePlugin::computeAvailability() const {
  const BuildValues& build = m_options.build;
  // A development build is silent about it; a release built with a bad value says why.
  if (build.feed.isEmpty() && build.key.isEmpty()) return Availability::NotConfigured;
  // With just one of the two values set, the build gets this far: a key without a feed fails the
  // address test, and a feed without a key fails at the key. Strict mode refuses a malformed
  // address that Qt would otherwise try to correct.
  const QUrl feed(build.feed, QUrl::StrictMode);
  if (!feed.isValid() || feed.scheme() != u"https" || feed.host().isEmpty()) {
    vlog::line(
        QStringLiteral(
            "vellumbox: updates: the feed address \"%1\" is not HTTPS; this build cannot update itself")
            .arg(build.feed));
    return Availability::NotConfigured;
  }
  if (const Result<QByteArray> key = parsePublicKey(build.key); !key.ok()) {
    vlog::line(
        QStringLiteral("vellumbox: updates: %1; this build cannot update itself").arg(key.error().message()));
    return Availability::NotConfigured;
  }
  // The folder is tested, not the program file, because replacing the program renames files within
  // it.
  if (!folderWritable(m_options.program)) {
    vlog::line(
        QStringLiteral("vellumbox: updates: the folder %1 cannot be written; this copy cannot update itself")
            .arg(QDir::toNativeSeparators(QFileInfo(m_options.program).absolutePath())));
    return Availability::NotWritable;
  }
  return Availability::Enabled;
}

bool UpdatePlugin::automaticChecks() const {
  return m_state.get().automaticChecks;
}

void UpdatePlugin::check() {
  post([](UpdateWorker& w) { w.check(true); });
}

bool UpdatePlugin::enabled() {
  return availability() == Availability::Enabled;
}

QDateTime UpdatePlugin::lastCheck() const {
  return m_state.get().lastCheck;
}

QDateTime UpdatePlugin::nextCheck() const {
  // Read directly and not posted, so it can run while the worker is busy on its own thread.
  return m_worker->nextCheck();
}

QAction* UpdatePlugin::menuItem(QObject* parent) {
  auto* item = new QAction(locales::UpdateMenuItem(), parent);
  connect(item, &QAction::triggered, this, &UpdatePlugin::check);
  return item;
}

std::function<void()> UpdatePlugin::onChange(std::function<void()> callback) {
  QMutexLocker lock(&m_subscribersMu);
  // Numbers are not reused, so calling the returned function twice cannot remove a later
  // subscriber. Once the service is destroyed, the function does nothing.
  const quint64 id = m_nextSubscriber++;
  m_subscribers.emplace(id, std::move(callback));
  QPointer<UpdatePlugin> self(this);
  return [self, id] {
    if (!self) return;
    QMutexLocker lock(&self->m_subscribersMu);
    self->m_subscribers.erase(id);
  };
}

void UpdatePlugin::notifySubscribers() {
  std::vector<std::function<void()>> callbacks;
  {
    // The callbacks are copied under the lock and called without it: one that subscribes or
    // unsubscribes would otherwise deadlock on this mutex. A callback removed during a round may
    // therefore still run once more.
    QMutexLocker lock(&m_subscribersMu);
    for (const auto& [id, callback] : m_subscribers) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) callback();
}

void UpdatePlugin::setAutomaticChecks(bool on) {
  // In memory at once, so that the next read sees it; saved on the service's thread.
  m_state.update([on](UpdateState& s) { s.automaticChecks = on; });
  post([](UpdateWorker& w) { w.automaticChecksChanged(); });
}

void UpdatePlugin::reportStarted() {
  // Any start of the version on trial counts, not only the one its installer made: a launch
  // by the user meanwhile may have become the instance.
  post([](UpdateWorker& w) { w.markStarted(); });
}

QString UpdatePlugin::takeRolledBack() {
  const QString version = m_state.get().rolledBack;
  if (version.isEmpty()) return {};
  // Cleared in memory at once, so a second call returns nothing. If the process ends before the
  // posted save, the file still names the version and the next start reports it again.
  m_state.update([](UpdateState& s) { s.rolledBack.clear(); });
  post([](UpdateWorker& w) { w.save(); });
  return version;
}

UpdateWindow& UpdatePlugin::ensureWindow() {
  // The connections below are made once per window; repeating them for the same window would post
  // each install twice. A window that has been destroyed reads as null here and is replaced.
  if (m_window) return *m_window;
  m_window = new UpdateWindow;
  connect(m_window, &UpdateWindow::installChosen, this, [this] {
    if (!m_offer) return;
    // Copied because the worker uses it later on another thread, when the offer here may have
    // changed.
    const Manifest manifest = *m_offer;
    m_window->showProgress(0, manifest.size);
    post([manifest](UpdateWorker& w) { w.install(manifest); });
  });
  connect(m_window, &UpdateWindow::skipChosen, this, [this] {
    if (!m_offer) return;
    // Taken before the reset, which destroys the manifest that holds it.
    const QString version = m_offer->version;
    m_offer.reset();
    post([version](UpdateWorker& w) { w.skip(version); });
  });
  // Later drops the offer here and tells the worker nothing, unlike a skip.
  connect(m_window, &UpdateWindow::laterChosen, this, [this] { m_offer.reset(); });
  connect(m_window, &UpdateWindow::cancelChosen, this, [this] { post([](UpdateWorker& w) { w.cancel(); }); });
  return *m_window;
}

void UpdatePlugin::checked(const CheckResult& result, bool manual) {
  switch (result.kind) {
    case CheckResult::Kind::Offer:
      // A download under way is not interrupted by a later offer.
      if (m_window && m_window->isVisible() && m_window->mode() != UpdateWindow::Mode::Offer &&
          m_window->mode() != UpdateWindow::Mode::Message)
        return;
      // Set after the test above, so an offer that is turned away leaves the manifest being
      // installed in place.
      m_offer = result.manifest;
      ensureWindow().showOffer(result.manifest.version, m_options.version, result.manifest.notes);
      emit offered(result.manifest.version);
      break;
    case CheckResult::Kind::UpToDate:
      // An automatic check that finds nothing, or fails, stays silent; the user sees these
      // outcomes after a manual one.
      if (manual) ensureWindow().showMessage(locales::UpdateUpToDate(m_options.version));
      break;
    case CheckResult::Kind::Failed:
      if (manual) ensureWindow().showMessage(locales::UpdateCheckFailed(result.error.message()));
      break;
  }
}

void UpdatePlugin::unavailable(Availability why) {
  ensureWindow().showMessage(why == Availability::NotWritable ? locales::UpdateNotWritable() : locales::UpdateNotEnabled());
}

void UpdatePlugin::installed(const QString& version, std::shared_ptr<FolderLock> lock) {
  ensureWindow().showInstalling();
  // Filled in the order of Trial's fields: the new version first, then the running one as the
  // previous. It is set before the signal because a directly connected slot may read it at once.
  // The lock moves in and stays held as long as the trial exists.
  m_trial = Trial{m_options.program,   m_state.path(),         version,        m_options.version,
                  m_options.trialWait, m_options.instanceLock, std::move(lock)};
  emit restartRequested();
}

}  // namespace updates
