#include "app/sync/syncworker.h"

#include "app/sync/syncpending.h"
#include "core/files.h"
#include "core/log.h"

#include <QDateTime>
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
      m_cost(cost),
      m_appendTimer(this),
      m_readTimer(this),
      m_lookTimer(this) {
  m_appendTimer.setSingleShot(true);
  m_appendTimer.setInterval(kAppendDelayMs);
  m_readTimer.setSingleShot(true);
  m_readTimer.setInterval(kReadDelayMs);
  m_lookTimer.setInterval(kLookIntervalMs);
  connect(&m_appendTimer, &QTimer::timeout, this, [this] { round(false); });
  connect(&m_readTimer, &QTimer::timeout, this, [this] { round(true); });
  connect(&m_lookTimer, &QTimer::timeout, this, [this] {
    if (m_retry || !m_unsent.isEmpty() || folderStamp() != m_stamp) round(true);
  });
}

SyncWorker::~SyncWorker() {
  m_bell->close();
}

void SyncWorker::report(SyncStatus::State state, const QString& message) {
  m_state = state;
  m_message = message;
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
              .arg(dir,
                   join ? QStringLiteral("joining the history there") : QStringLiteral("creating a history"),
                   device));
  Result<std::unique_ptr<SyncFolder>> opened = SyncFolder::open(dir, device, passphrase, m_cost);
  if (!opened.ok()) {
    const QString why = opened.error().message();
    report(why == kWrongPassphrase ? SyncStatus::State::WrongPassphrase : SyncStatus::State::Failed, why);
    return;
  }
  m_folder = std::move(opened).value();
  m_compacted = m_folder->ownLines();
  m_folder->setName(QSysInfo::machineHostName());
  m_bell->open(this);
  m_store->Journal([bell = m_bell] {
    bell->ring([](SyncWorker* w) {
      if (!w->m_appendTimer.isActive()) w->m_appendTimer.start();
    });
  });

  // The history this device had before: what no event carries yet joins the folder.
  m_stamp = folderStamp();
  const FolderRead& read = m_folder->update();
  m_deviceIds = read.devices;
  for (const SyncEvent& e : read.events) m_seen.see(e);
  const Store::JournalTake take = m_store->TakeJournal();
  const QList<ExcludedApp> excluded = m_settings->Get().ExcludedApps;
  QList<SyncEvent> mine = eventsForUnshared(take.items, read.events, device, excluded,
                                            [this](const Item& item) { return putImage(item); });
  // What the user changed while away from the folder: kept in the data folder while sync
  // was off, and noted while this run was opening (kept there too, until the folder has it).
  if (Error e = syncpending::append(m_dataDir, dir,
                                    eventsWhileAway(take.ops, take.items, excluded, Timestamp::now())))
    logLine(e.message());
  mine += syncpending::load(m_dataDir, dir, device);
  for (const SyncEvent& e : std::as_const(mine)) m_seen.see(e);
  // Appended by the first round, as any change is: one the folder refuses waits there for
  // the next, the state saying why, and the changes kept while away stay kept until then.
  m_unsent = mine;
  m_pendingUnsent = !mine.isEmpty();
  if (mine.isEmpty()) syncpending::clear(m_dataDir);
  watch();
  m_lookTimer.start();
  // The journal's notes since, and the merge.
  round(false, true);
  if (m_unsent.isEmpty() && m_state != SyncStatus::State::Running) report(SyncStatus::State::Running);
}

void SyncWorker::finish() {
  if (!m_folder) return;
  m_lookTimer.stop();
  round(false);
  m_store->Journal({});
  m_bell->close();
  m_folder.reset();
}

std::optional<QString> SyncWorker::putImage(const Item& item) {
  // Pinned or not may have changed since the note: either place.
  Result<QByteArray> bytes = files::readFile(m_store->imagePath(item));
  if (!bytes.ok()) {
    Item other = item;
    other.Pinned = !item.Pinned;
    bytes = files::readFile(m_store->imagePath(other));
  }
  if (!bytes.ok()) {
    logLine(QStringLiteral("%1: %2; not shared").arg(item.ID, bytes.error().message()));
    return std::nullopt;
  }
  Result<QString> name = m_folder->putBlob(bytes.value());
  if (!name.ok()) return std::nullopt;
  return name.value();
}

void SyncWorker::round(bool readFolder, bool merge) {
  if (!m_folder) return;
  m_appendTimer.stop();
  const Settings settings = m_settings->Get();
  const Store::JournalTake take = m_store->TakeJournal();
  const QString device = m_folder->deviceId();
  const QList<SyncEvent> mine = eventsFor(take.ops, device, settings.ExcludedApps, m_seen, Timestamp::now(),
                                          [this](const Item& item) { return putImage(item); });
  // Taken into the merge at once, written or not: a delete not yet written must not bring
  // the item back from the older events.
  m_unsent += mine;
  if (!m_unsent.isEmpty()) {
    if (Error e = m_folder->append(m_unsent)) {
      // Tried again with the next round or look, the state saying why meanwhile.
      report(SyncStatus::State::Failed, e.message());
    } else {
      m_unsent.clear();
      if (std::exchange(m_pendingUnsent, false)) syncpending::clear(m_dataDir);
      // Content pruned here by the limit is still live in the log, so the bound grows
      // with what the last compaction kept: a log that does not shrink is not rewritten
      // on every append.
      const qsizetype bound = std::max<qint64>({kCompactFloor, 4 * settings.MaxItems, 2 * m_compacted});
      if (Result<bool> c = m_folder->compact(bound); c.ok() && c.value()) m_compacted = m_folder->ownLines();
      if (m_state != SyncStatus::State::Running) report(SyncStatus::State::Running);
    }
  }
  if (readFolder) {
    m_stamp = folderStamp();
    // Only what the logs gained since: a long shared history is not opened again.
    const FolderRead& read = m_folder->update();
    for (qsizetype i = read.fresh; i < read.events.size(); ++i) m_seen.see(read.events[i]);
    if (m_rewatch || read.devices != m_deviceIds) {
      m_deviceIds = read.devices;
      m_rewatch = false;
      watch();
      // What a log gained between the read and the new watcher, no watcher saw: read soon,
      // not at the next look.
      if (folderStamp() != m_stamp && !m_readTimer.isActive()) m_readTimer.start();
    }
  } else if (!merge && mine.isEmpty() && take.ops.isEmpty()) {
    return;  // nothing new on either side
  }

  const MergeLimits limits{std::max<qint64>(settings.MaxItems, 10), settings.ExpireDays, Timestamp::now()};
  const QList<SyncEvent>& known = m_folder->known().events;
  const SyncHistory merged =
      mergeHistory(take.items, device, m_unsent.isEmpty() ? known : known + m_unsent, limits);
  const MergePlan plan =
      planMerge(take.items, merged, [this](const QString& name) -> std::optional<QByteArray> {
        Result<QByteArray> bytes = m_folder->blob(name);
        if (!bytes.ok()) return std::nullopt;
        return bytes.value();
      });
  m_retry = plan.missingBlob;
  if (!plan.empty()) {
    Store::QuietChanges quiet;
    for (const QString& id : plan.unpin) m_store->Unpin(id);
    for (const QString& id : plan.pin) m_store->Pin(id);
    m_store->ApplyMerge(plan.changes);
  }
  const QList<SyncDevice> devices = devicesSeen();
  if (devices != m_devices) {
    m_devices = devices;
    report(m_state, m_message);
  }
}

void SyncWorker::watch() {
  // Made anew: the devices' folders come and go, and a watcher holds on to gone paths.
  delete m_watcher;
  m_watcher = new QFileSystemWatcher(this);
  const QString dir = m_folder->dir();
  QStringList paths{dir + QStringLiteral("/devices"), dir + QStringLiteral("/blobs")};
  const QDir devices(dir + QStringLiteral("/devices"));
  for (const QString& id : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (id == m_folder->deviceId()) continue;
    const QDir own(devices.filePath(id));
    paths += own.path();
    // A file written in place, as a plain copy does, changes no folder.
    for (const QString& name : own.entryList({QStringLiteral("log-*.jsonl")}, QDir::Files))
      paths += own.filePath(name);
  }
  m_watcher->addPaths(paths);
  const auto soon = [this] {
    if (!m_readTimer.isActive()) m_readTimer.start();
  };
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this, soon](const QString& path) {
    // A new device or log: watched from now on.
    if (!path.endsWith(QStringLiteral("/blobs"))) m_rewatch = true;
    soon();
  });
  connect(m_watcher, &QFileSystemWatcher::fileChanged, this, soon);
}

QByteArray SyncWorker::folderStamp() const {
  QByteArray out;
  const QDir devices(m_folder->dir() + QStringLiteral("/devices"));
  for (const QString& id : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDir dir(devices.filePath(id));
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("log-*.jsonl")}, QDir::Files, QDir::Name))
      out += (f.fileName() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char(' ') +
              QString::number(f.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n'))
                 .toUtf8();
  }
  return out;
}

QList<SyncDevice> SyncWorker::devicesSeen() const {
  QHash<QString, Timestamp> newest;
  for (const QList<SyncEvent>* events : {&m_folder->known().events, &m_unsent})
    for (const SyncEvent& e : *events) {
      auto it = newest.find(e.device);
      if (it == newest.end())
        newest.insert(e.device, e.at);
      else if (laterThan(e.at, *it))
        *it = e.at;
    }
  QList<SyncDevice> out;
  const QDir devices(m_folder->dir() + QStringLiteral("/devices"));
  QStringList ids = m_deviceIds;
  // This one before it has written anything, too.
  if (!ids.contains(m_folder->deviceId())) ids += m_folder->deviceId();
  for (const QString& id : std::as_const(ids)) {
    SyncDevice d;
    d.id = id;
    d.self = id == m_folder->deviceId();
    d.name = m_folder->name(id);
    if (const auto it = newest.constFind(id); it != newest.cend()) {
      d.lastWrite = QDateTime::fromMSecsSinceEpoch(qint64(it->msSinceEpoch()), QTimeZone::utc());
    } else {
      // Events all compacted away or refused: the log's own time says when it last wrote.
      QDateTime latest;
      for (const QFileInfo& f :
           QDir(devices.filePath(id)).entryInfoList({QStringLiteral("log-*.jsonl")}, QDir::Files))
        if (!latest.isValid() || f.lastModified() > latest) latest = f.lastModified();
      d.lastWrite = latest.toUTC();
    }
    out += d;
  }
  return out;
}
