#include "app/sync/syncservice.h"

#include "app/sync/syncpending.h"
#include "app/sync/syncplan.h"
#include "app/sync/syncworker.h"
#include "core/log.h"

#include <QThread>

SyncService::SyncService(StorePtr store, SettingsStorePtr settings, QString dataDir, QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_settings(std::move(settings)),
      m_dataDir(std::move(dataDir)),
      m_awayBell(std::make_shared<Doorbell<SyncService>>()) {
  m_awayBell->open(this);
  keepAway();
}

SyncService::~SyncService() {
  stop();
  writeAway();
  m_awayBell->close();
  if (m_away) m_store->Journal({});
}

void SyncService::keepAway() {
  if (m_settings->Get().SyncFolder.isEmpty()) return;
  m_away = true;
  m_store->Journal([bell = m_awayBell] { bell->ring([](SyncService* s) { s->writeAway(); }); });
}

void SyncService::writeAway() {
  // A run takes the notes itself, those made while it opens included.
  if (!m_away) return;
  const Settings settings = m_settings->Get();
  const Store::JournalTake take = m_store->TakeJournal();
  if (settings.SyncFolder.isEmpty()) return;
  const QList<SyncEvent> events =
      eventsWhileAway(take.ops, take.items, settings.ExcludedApps, Timestamp::now());
  if (Error e = syncpending::append(m_dataDir, settings.SyncFolder, events))
    vlog::line(
        QStringLiteral("vellumbox: sync: %1; a change made while sync is off is not kept").arg(e.message()));
}

void SyncService::start(const QString& folder, const QByteArray& passphrase) {
  stop();
  m_away = false;
  ++m_run;
  m_thread = new QThread;
  m_thread->setObjectName(QStringLiteral("sync"));
  m_worker = new SyncWorker(this, m_run, m_store, m_settings, m_dataDir, m_cost);
  m_worker->moveToThread(m_thread);
  m_thread->start();
  SyncStatus opening;
  opening.state = SyncStatus::State::Opening;
  setStatus(opening);
  SyncWorker* worker = m_worker;
  QMetaObject::invokeMethod(worker, [worker, folder, passphrase] { worker->open(folder, passphrase); });
}

void SyncService::stop() {
  if (m_thread) {
    SyncWorker* worker = m_worker;
    // The worker's last writes happen on its own thread, where its timers and watcher live;
    // waited for, so nothing pending is lost.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
          worker->finish();
          delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr;
    ++m_run;  // news still queued from that run is dropped
    keepAway();
  }
  if (status().state != SyncStatus::State::Off) setStatus({});
}

SyncStatus SyncService::status() const {
  std::lock_guard lock(m_mu);
  return m_status;
}

void SyncService::setStatus(const SyncStatus& status) {
  // A start that failed takes no notes: they are kept for the next one.
  if (status.state == SyncStatus::State::WrongPassphrase || status.state == SyncStatus::State::Failed)
    m_away = true;
  {
    std::lock_guard lock(m_mu);
    m_status = status;
  }
  emit statusChanged();
}

void SyncService::setKdfCost(const KdfCost& cost) {
  m_cost = cost;
}
