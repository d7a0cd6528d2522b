#include "app/sync/syncservice.h"

#include "app/sync/syncworker.h"

#include <QThread>

SyncService::SyncService(StorePtr store, SettingsStorePtr settings, QString dataDir, QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_settings(std::move(settings)),
      m_dataDir(std::move(dataDir)) {}

SyncService::~SyncService() {
  stop();
}

void SyncService::start(const QString& folder, const QByteArray& passphrase) {
  stop();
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
  }
  if (status().state != SyncStatus::State::Off) setStatus({});
}

SyncStatus SyncService::status() const {
  std::lock_guard lock(m_mu);
  return m_status;
}

void SyncService::setStatus(const SyncStatus& status) {
  {
    std::lock_guard lock(m_mu);
    m_status = status;
  }
  emit statusChanged();
}

void SyncService::setKdfCost(const KdfCost& cost) {
  m_cost = cost;
}
