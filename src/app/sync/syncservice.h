#pragma once
// Shares the history through a replicated folder (sync/folder.h): opens or joins the folder
// with the user's passphrase, appends this device's changes to its own log, and takes in
// what the other devices wrote. All key derivation and folder I/O run on a thread of the
// service's own; the object itself lives on the thread that made it (the UI thread).

#include "app/sync/doorbell.h"
#include "core/settings.h"
#include "core/store.h"
#include "sync/seal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

struct SyncDevice {
  QString id;
  QString name;         // its host name, as it last said
  QDateTime lastWrite;  // its newest event's stamp, else its log's file time
  bool self = false;

  friend bool operator==(const SyncDevice&, const SyncDevice&) = default;
};

struct SyncStatus {
  enum class State { Off, Opening, Running, WrongPassphrase, Failed };
  State state = State::Off;
  QString message;  // why it failed; empty otherwise
  QList<SyncDevice> devices;
};

class SyncWorker;
class QThread;

class SyncService : public QObject {
  Q_OBJECT
public:
  // dataDir: where this device's id is kept ("sync-device"). The store is the history to
  // share; the settings give the limit, the expiry and the excluded applications, and the
  // folder: while one is set and the service is not running, the user's deletes, clears,
  // pins and unpins wait in dataDir ("sync-pending.jsonl") for the next start.
  SyncService(StorePtr store, SettingsStorePtr settings, QString dataDir, QObject* parent = nullptr);
  ~SyncService() override;

  // Opens (or creates, when it holds no history yet) the folder and keeps it in step with
  // the store until stop. A second start replaces the first.
  void start(const QString& folder, const QByteArray& passphrase);
  // Writes what is pending, then stops; the state becomes Off.
  void stop();
  // Any thread.
  SyncStatus status() const;
  // The cost a new folder's key is made with; tests set the smallest. Before start.
  void setKdfCost(const KdfCost& cost);

signals:
  // On the service's thread, after every change of status().
  void statusChanged();

private:
  void setStatus(const SyncStatus& status);
  // While a folder is configured but the service does not run (off, or its start failed),
  // the user's changes are kept in the data folder for the next start: the folder still
  // says a deleted item lives.
  void keepAway();
  void writeAway();

  const StorePtr m_store;
  const SettingsStorePtr m_settings;
  const QString m_dataDir;
  KdfCost m_cost = KdfCost::interactive();

  mutable std::mutex m_mu;  // guards m_status only
  SyncStatus m_status;
  QThread* m_thread = nullptr;
  SyncWorker* m_worker = nullptr;  // lives on m_thread
  quint64 m_run = 0;               // numbers each start, so a stopped run's news is dropped
  std::shared_ptr<Doorbell<SyncService>> m_awayBell;  // the journal's doorbell while away
  bool m_away = false;                                // the journal's notes go to the data folder

  friend class SyncWorker;
  friend class TestSyncService;
};
