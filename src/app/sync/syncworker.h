#pragma once
// The service's half on its own thread: owns the open folder and does all of its I/O.

#include "app/sync/syncservice.h"
#include "sync/folder.h"

#include <QObject>
#include <memory>

class SyncWorker : public QObject {
  Q_OBJECT
public:
  SyncWorker(SyncService* service, quint64 run, StorePtr store, SettingsStorePtr settings, QString dataDir,
             KdfCost cost);
  ~SyncWorker() override;

  // Worker thread.
  void open(const QString& folder, const QByteArray& passphrase);
  void finish();

private:
  void report(SyncStatus::State state, const QString& message = {});
  QList<SyncDevice> devicesSeen(const FolderRead& read) const;

  SyncService* const m_service;  // only posted to
  const quint64 m_run;
  const StorePtr m_store;
  const SettingsStorePtr m_settings;
  const QString m_dataDir;
  const KdfCost m_cost;
  std::unique_ptr<SyncFolder> m_folder;
  QList<SyncDevice> m_devices;
};

// This device's id in the sync folder, made once and kept in dataDir ("sync-device").
// Empty (logged) when it can be neither read nor written.
QString syncDeviceId(const QString& dataDir);
