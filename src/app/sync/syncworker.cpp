#include "app/sync/syncworker.h"

#include "core/files.h"
#include "core/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

namespace {

void logLine(const QString& text) {
  vlog::line(QStringLiteral("vellumbox: sync: ") + text);
}

bool hasHistory(const QString& folder) {
  return QFile::exists(folder + QStringLiteral("/folder.json"));
}

}  // namespace

QString syncDeviceId(const QString& dataDir) {
  const QString path = QDir(dataDir).filePath(QStringLiteral("sync-device"));
  static const QRegularExpression valid(QStringLiteral("^[0-9a-f]{32}$"));
  bool missing = false;
  Result<QByteArray> held = files::readSmallFile(path, &missing);
  if (held.ok()) {
    const QString id = QString::fromLatin1(held.value()).trimmed();
    if (valid.match(id).hasMatch()) return id;
  }
  if (!missing && !held.ok()) {
    logLine(QStringLiteral("%1: %2").arg(path, held.error().message()));
    return {};
  }
  // None yet, or not one we wrote: a new one. A device that forgets its id only starts a
  // new log; its old one still counts.
  const QString id = newDeviceId();
  if (Error e = files::writeFile(path, id.toLatin1() + '\n'); e) {
    logLine(QStringLiteral("%1: %2").arg(path, e.message()));
    return {};
  }
  return id;
}

SyncWorker::SyncWorker(SyncService* service, quint64 run, StorePtr store, SettingsStorePtr settings,
                       QString dataDir, KdfCost cost)
    : m_service(service),
      m_run(run),
      m_store(std::move(store)),
      m_settings(std::move(settings)),
      m_dataDir(std::move(dataDir)),
      m_cost(cost) {}

SyncWorker::~SyncWorker() = default;

void SyncWorker::report(SyncStatus::State state, const QString& message) {
  SyncStatus status;
  status.state = state;
  status.message = message;
  status.devices = m_devices;
  SyncService* service = m_service;
  const quint64 run = m_run;
  QMetaObject::invokeMethod(
      service,
      [service, run, status] {
        if (service->m_run == run) service->setStatus(status);
      },
      Qt::QueuedConnection);
}

void SyncWorker::open(const QString& folder, const QByteArray& passphrase) {
  const QString dir = QDir::cleanPath(folder);
  if (!QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir()) {
    logLine(QStringLiteral("%1: not a folder").arg(dir));
    report(SyncStatus::State::Failed, QStringLiteral("not a folder"));
    return;
  }
  const QString device = syncDeviceId(m_dataDir);
  if (device.isEmpty()) {
    report(SyncStatus::State::Failed, QStringLiteral("this device's id cannot be kept"));
    return;
  }
  const bool join = hasHistory(dir);
  logLine(QStringLiteral("%1: %2 as device %3")
              .arg(dir, join ? QStringLiteral("joining the history there") : QStringLiteral("creating a history"),
                   device));
  Result<std::unique_ptr<SyncFolder>> opened = SyncFolder::open(dir, device, passphrase, m_cost);
  if (!opened.ok()) {
    const QString why = opened.error().message();
    report(why == kWrongPassphrase ? SyncStatus::State::WrongPassphrase : SyncStatus::State::Failed, why);
    return;
  }
  m_folder = std::move(opened).value();
  const FolderRead read = m_folder->read();
  m_devices = devicesSeen(read);
  report(SyncStatus::State::Running);
}

void SyncWorker::finish() {
  m_folder.reset();
  m_devices.clear();
}

QList<SyncDevice> SyncWorker::devicesSeen(const FolderRead& read) const {
  QList<SyncDevice> out;
  for (const QString& id : read.devices) {
    SyncDevice d;
    d.id = id;
    d.self = id == m_folder->deviceId();
    if (d.self) d.name = QSysInfo::machineHostName();
    Timestamp newest;
    bool any = false;
    for (const SyncEvent& e : read.events)
      if (e.device == id && (!any || laterThan(e.at, newest))) {
        newest = e.at;
        any = true;
      }
    if (any) d.lastWrite = QDateTime::fromMSecsSinceEpoch(qint64(newest.msSinceEpoch()), QTimeZone::utc());
    out += d;
  }
  return out;
}
