/*
 * Drives updates from schedule to restart on one thread, as a chain of callbacks. A single-shot
 * timer leads to tick(), which starts a check when one is due; finishCheck() records the time,
 * rearms the timer and reports the result. An install takes the folder's lock, downloads, replaces
 * the program and records a trial, which markStarted() confirms when the new version runs. The
 * pointers m_check and m_download double as guards, so at most one check and one download run at a
 * time.
 */
#include "app/updates/updateworker.h"

#include "app/updates/download.h"
#include "app/updates/folderlock.h"
#include "app/updates/install.h"
#include "app/updates/signature.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThread>
#include <algorithm>

namespace updates {

namespace {

// Ten saves with nine pauses between them, so at most 450 ms are spent sleeping.
constexpr int kReadyAttempts = 10;
constexpr int kReadyRetryMs = 50;

void logLine(const QString& what, const QString& text) {
  vlog::line(QStringLiteral("vellumbox: %1: %2").arg(what, text));
}

}  // namespace

// Options and state are kept by reference and must outlive the worker.
UpdateWorker::UpdateWorker(const Options& options, StateFile& state,
                           std::function<Availability()> availability, WorkerEvents events)
    : m_options(options),
      m_state(state),
      m_availability(std::move(availability)),
      m_events(std::move(events)) {}

UpdateWorker::~UpdateWorker() {
  // A download still running is dropped with its partial file.
  delete m_download.data();
  // Both are deleted here, before the members go, because they were given the network manager that
  // m_network owns.
  delete m_check.data();
}

// The manager belongs to the thread that first calls this, which has to be the worker's.
QNetworkAccessManager& UpdateWorker::network() {
  // Made on first use: a copy that never checks carries no network stack.
  if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();
  return *m_network;
}

void UpdateWorker::begin() {
  // Known, and logged when it is off, at start rather than at the first check.
  m_availability();
  // Created here and not in the constructor, so that the timer lives on the thread that runs
  // begin().
  m_timer = std::make_unique<QTimer>();
  m_timer->setSingleShot(true);
  connect(m_timer.get(), &QTimer::timeout, this, &UpdateWorker::tick);
  reschedule();
}

// May run on any thread, so it works on one copy of the state and leaves the timer alone; the
// availability function must bear such calls too.
QDateTime UpdateWorker::nextCheck() const {
  const UpdateState state = m_state.get();
  if (!state.automaticChecks || m_availability() != Availability::Enabled) return {};
  const QDateTime now = m_options.clock();
  // Never checked, or a last check in the future (the clock was put back): check now.
  if (!state.lastCheck.isValid() || state.lastCheck > now) return now;
  // The result may lie in the past, which means a check is overdue.
  return state.lastCheck.addMSecs(m_options.interval.count());
}

void UpdateWorker::reschedule() {
  // Before begin() there is no timer to set.
  if (!m_timer) return;
  const QDateTime due = nextCheck();
  if (!due.isValid()) {
    m_timer->stop();
    return;
  }
  // An overdue check gives 0, and a distant one is cut to the recheck period, so the clock is
  // consulted again along the way. With a check due in 5 hours and a recheck of 1 hour, the timer
  // fires after 1 hour, and tick() finds nothing due and rearms it.
  const qint64 wait = std::clamp<qint64>(m_options.clock().msecsTo(due), 0, m_options.recheck.count());
  m_timer->start(int(wait));
}

void UpdateWorker::tick() {
  const QDateTime due = nextCheck();
  if (due.isValid() && due <= m_options.clock())
    check(false);
  else
    reschedule();
}

void UpdateWorker::check(bool manual) {
  // A check by hand joins one already running, and its result then counts as asked for by hand; a
  // later automatic request does not undo that.
  if (m_check) {
    m_checkManual = m_checkManual || manual;
    return;
  }
  if (m_download) return;
  const Availability availability = m_availability();
  if (availability != Availability::Enabled) {
    // A scheduled check stays silent here; only a person who asked gets the reason.
    if (manual && m_events.unavailable) m_events.unavailable(availability);
    return;
  }
  FeedCheckConfig config;
  config.feed = QUrl(m_options.build.feed);
  // A failed parse is not handled here, so a build reported as Enabled must carry a key that
  // parses.
  config.key = parsePublicKey(m_options.build.key).value();
  config.version = m_options.version;
  config.platform = m_options.build.platform;
  config.trusted = m_options.build.trusted;
  config.manifestLimits = m_options.manifestLimits;
  config.maxDownload = m_options.downloadLimits.maxBytes;
  m_checkManual = manual;
  auto* check = new FeedCheck(network(), std::move(config), this);
  m_check = check;
  // Runs inside the check's own call, hence deleteLater(). The object lives on until then, so
  // m_check is cleared by hand to let a new check start.
  check->onDone = [this, check](const CheckResult& result) {
    check->deleteLater();
    m_check = nullptr;
    finishCheck(result, m_checkManual);
  };
  check->start();
}

void UpdateWorker::finishCheck(const CheckResult& result, bool manual) {
  const UpdateState before = m_state.get();
  CheckResult outcome = result;
  switch (result.kind) {
    case CheckResult::Kind::Offer:
      // A skipped version found by the schedule is reported as up to date, while a check by hand
      // still offers it.
      if (!manual && before.skippedVersion == result.manifest.version) {
        // Asked for again only by hand.
        logLine(QStringLiteral("update check"),
                QStringLiteral("version %1 is available but was skipped").arg(result.manifest.version));
        outcome.kind = CheckResult::Kind::UpToDate;
      } else {
        logLine(QStringLiteral("update check"),
                QStringLiteral("version %1 is available").arg(result.manifest.version));
      }
      break;
    case CheckResult::Kind::UpToDate:
    case CheckResult::Kind::Failed:
      logLine(QStringLiteral("update check"), result.error.message());
      break;
  }
  // Failed checks count too, so the next try waits a full interval. The time must be stored before
  // reschedule(), or the same check would still be due and run again at once.
  const QDateTime now = m_options.clock();
  m_state.change([now](UpdateState& s) { s.lastCheck = now; });
  reschedule();
  // The window's post goes first, so that a subscriber that looks finds it queued.
  if (m_events.checked) m_events.checked(outcome, manual);
  if (m_events.changed) m_events.changed();
}

void UpdateWorker::install(const Manifest& manifest) {
  if (m_download) return;
  // The lock comes before the download, so a folder that cannot be locked costs no transfer.
  Result<std::shared_ptr<FolderLock>> lock = FolderLock::take(m_options.program);
  if (!lock.ok()) {
    logLine(QStringLiteral("update install"), lock.error().message());
    if (m_events.installFailed) m_events.installFailed(lock.error().message());
    return;
  }
  m_installLock = std::move(lock).value();
  const QString path = QDir(m_options.dataDir).filePath(QString::fromUtf16(kDownloadFile));
  // An earlier cancel leaves the flag set, and it would silence this download's errors.
  m_cancelled = false;
  auto* download =
      new Download(network(), manifest, path, m_options.downloadLimits, m_options.build.trusted, this);
  m_download = download;
  // Progress in steps of a thousandth, not once per network packet.
  auto lastStep = std::make_shared<qint64>(-1);
  download->onProgress = [this, lastStep](qint64 received, qint64 total) {
    // With a total of 50,000,000 bytes, one step is 50,000 bytes. An unknown total stays at step
    // 0, so only the first report passes, thanks to the starting value of -1.
    const qint64 step = total > 0 ? received * 1000 / total : 0;
    if (step == *lastStep) return;
    *lastStep = step;
    if (m_events.progress) m_events.progress(received, total);
  };
  // Manifest and path are captured by value, because install() has returned by the time this runs.
  download->onDone = [this, download, manifest, path](const Error& error) {
    download->deleteLater();
    m_download = nullptr;
    // Moved into a local, so the early returns below give up this hold on the lock; only a
    // finished install hands it on.
    std::shared_ptr<FolderLock> installLock = std::move(m_installLock);
    if (error) {
      // The user asked for this end, so it is neither logged nor reported as a failure.
      if (m_cancelled) return;
      logLine(QStringLiteral("update download"), error.message());
      if (m_events.downloadFailed) m_events.downloadFailed(error.message());
      return;
    }
    const Error installError = installUpdate(path, m_options.program, manifest.sha256);
    // The download is removed whether or not the install succeeded.
    QFile::remove(path);
    if (installError) {
      logLine(QStringLiteral("update install"), installError.message());
      if (m_events.installFailed) m_events.installFailed(installError.message());
      return;
    }
    const QString previous = m_options.version;
    // Recorded before the installed event, since the new version's markStarted() recognises its
    // first start by these fields.
    m_state.change([&manifest, &previous](UpdateState& s) {
      s.trialVersion = manifest.version;
      s.trialPrevious = previous;
      s.trialState = QStringLiteral("trying");
      s.rolledBack.clear();
    });
    logLine(QStringLiteral("update"),
            QStringLiteral("version %1 installed; restarting").arg(manifest.version));
    if (m_events.installed) m_events.installed(manifest.version, std::move(installLock));
  };
  download->start();
}

void UpdateWorker::cancel() {
  if (!m_download) return;
  // Set before the call, so that it already holds if onDone runs within it.
  m_cancelled = true;
  m_download->cancel();
}

void UpdateWorker::automaticChecksChanged() {
  m_state.save();
  reschedule();
  if (m_events.changed) m_events.changed();
}

void UpdateWorker::skip(const QString& version) {
  m_state.change([&version](UpdateState& s) { s.skippedVersion = version; });
}

void UpdateWorker::save() {
  m_state.save();
}

void UpdateWorker::markStarted() {
  const UpdateState state = m_state.get();
  // An ordinary start ends here. After an update from 1.4.0 to 1.5.0, only a 1.5.0 that finds its
  // trial still "trying" goes on.
  if (state.trialVersion != m_options.version || state.trialState != u"trying") return;
  // Changed in memory first and saved separately, so the loop below can repeat the save alone.
  m_state.update([](UpdateState& s) { s.trialState = QStringLiteral("ready"); });
  // The installing process reads the file meanwhile, and on Windows a file open for reading
  // cannot be renamed over: try again rather than be rolled back for it.
  for (int attempt = 1; m_state.save() && attempt < kReadyAttempts; ++attempt) QThread::msleep(kReadyRetryMs);
  logLine(QStringLiteral("update"), QStringLiteral("version %1 started, in place of version %2")
                                        .arg(state.trialVersion, state.trialPrevious));
}

}  // namespace updates
