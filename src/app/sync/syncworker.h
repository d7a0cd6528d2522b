#pragma once
// The service's half on its own thread: owns the open folder, does all of its I/O, and
// keeps it and the store in step. A round takes the store's journal, appends it to this
// device's log, reads the folder when it changed, merges, and applies the merge quietly
// (so that nothing another device did is written back as this device's).

#include "app/sync/doorbell.h"
#include "app/sync/syncplan.h"
#include "app/sync/syncservice.h"
#include "sync/folder.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>

class SyncWorker : public QObject {
  Q_OBJECT
public:
  SyncWorker(SyncService* service, quint64 run, StorePtr store, SettingsStorePtr settings, QString dataDir,
             KdfCost cost);
  ~SyncWorker() override;

  // Worker thread.
  void open(const QString& folder, const QByteArray& passphrase);
  // Appends what the journal still holds and lets go of the store.
  void finish();

  // How long local changes gather before they are appended, and how often the folder is
  // looked at when the watcher says nothing.
  static constexpr int kAppendDelayMs = 100;
  static constexpr int kLookIntervalMs = 5000;
  static constexpr int kReadDelayMs = 50;
  // This device's log is compacted once it holds more lines than this, four times the
  // item limit, and twice what its last compaction kept.
  static constexpr qint64 kCompactFloor = 2000;

private:
  void report(SyncStatus::State state, const QString& message = {});
  // merge: even when neither side has anything new (at open).
  void round(bool readFolder, bool merge = false);
  void watch();
  // What the folder's logs and blobs are now; a look that finds it unchanged reads nothing.
  QByteArray folderStamp() const;
  std::optional<QString> putImage(const Item& item);
  QList<SyncDevice> devicesSeen() const;

  SyncService* const m_service;  // only posted to
  const quint64 m_run;
  const StorePtr m_store;
  const SettingsStorePtr m_settings;
  const QString m_dataDir;
  const KdfCost m_cost;
  // The journal's: open from open() to finish().
  std::shared_ptr<Doorbell<SyncWorker>> m_bell = std::make_shared<Doorbell<SyncWorker>>();
  std::unique_ptr<SyncFolder> m_folder;
  qint64 m_compacted = 0;        // this device's log lines after its last compaction (or at open)
  QList<SyncEvent> m_unsent;     // this device's events that the folder did not take yet
  bool m_pendingUnsent = false;  // the changes kept while away are among them
  SyncStatus::State m_state = SyncStatus::State::Opening;  // as last reported
  QString m_message;
  QStringList m_deviceIds;
  SeenStamps m_seen;
  QByteArray m_stamp;
  bool m_rewatch = false;  // a device's folder changed: its new logs are watched too
  bool m_retry = false;    // a round left something for later (a blob not yet arrived)
  QList<SyncDevice> m_devices;
  // Children, so they move to the worker's thread with it.
  QTimer m_appendTimer, m_readTimer, m_lookTimer;
  QFileSystemWatcher* m_watcher = nullptr;
};

// This device's id in the sync folder, made once and kept in dataDir ("sync-device").
// Empty (logged) when it can be neither read nor written.
QString syncDeviceId(const QString& dataDir);
