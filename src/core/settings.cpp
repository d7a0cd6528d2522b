#include "core/settings.h"

#include "core/files.h"
#include "core/log.h"
#include "core/settingsjson.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace {

// Values the program does not accept become their defaults, in this order.
void repair(Settings& s) {
  if (s.Placement != u"left" && s.Placement != u"bottom") s.Placement = QStringLiteral("right");
  if (s.Language != u"en" && s.Language != u"es" && s.Language != u"system")
    s.Language = QStringLiteral("en");
  if (s.MaxItems <= 0) s.MaxItems = 500;
  if (std::find(std::begin(kExpiryDays), std::end(kExpiryDays), s.ExpireDays) == std::end(kExpiryDays))
    s.ExpireDays = 0;
  if (std::find(std::begin(kForgetMinutes), std::end(kForgetMinutes), s.ForgetSecretsMinutes) ==
      std::end(kForgetMinutes))
    s.ForgetSecretsMinutes = kDefaultForgetMinutes;

  // Repeats are found by their key in a set: a long list must not cost its square.
  QList<ExcludedApp> kept;
  QSet<QString> seen;
  seen.reserve(s.ExcludedApps.size());
  for (const ExcludedApp& app : std::as_const(s.ExcludedApps)) {
    if (app.ID.isEmpty() && app.Path.isEmpty()) continue;
    QString key = excludedKey(app);
    if (seen.contains(key)) continue;
    seen.insert(std::move(key));
    kept.append(app);
  }
  if (kept.size() != s.ExcludedApps.size()) s.ExcludedApps = kept;

  // A relative folder would follow the working directory from one start to the next.
  if (!s.SyncFolder.isEmpty() && !QDir::isAbsolutePath(s.SyncFolder)) s.SyncFolder.clear();
}

}  // namespace

SettingsStore::SettingsStore(QString path) : path(std::move(path)) {}

SettingsStorePtr SettingsStore::OpenSettings(const QString& path) {
  SettingsStorePtr store(new SettingsStore(path));
  bool missing = false;
  Result<QByteArray> data = files::readSmallFile(path, &missing);
  if (data.ok()) {
    if (Error e = decodeSettings(data.value(), store->s))
      vlog::line(QStringLiteral("vellumbox: settings unreadable: %1").arg(e.message()));
  } else if (!missing) {
    // There but unreadable (a folder, no permission, a FIFO or a device, far too large):
    // the defaults, and the reason why.
    vlog::line(QStringLiteral("vellumbox: settings unreadable: %1").arg(data.error().message()));
  }
  repair(store->s);
  return store;
}

Settings SettingsStore::Get() const {
  std::lock_guard lock(mu);
  return s;
}

void SettingsStore::Update(const std::function<void(Settings&)>& change) {
  QByteArray bytes;
  quint64 seq = 0;
  {
    std::lock_guard lock(mu);
    change(s);
    bytes = encodeSettings(s);
    seq = ++m_encodedSeq;
  }
  // Two updates on different threads can reach this point in either order. The file is
  // written by one at a time, and an encoding older than the one already written is
  // dropped, so the file always ends with the newest settings.
  if (m_beforeWrite) m_beforeWrite();
  std::lock_guard lock(m_writeMu);
  if (seq <= m_writtenSeq) return;
  // Through a flushed temporary file and a rename: a crash mid-write must not leave a cut
  // file, which would load as defaults and lose every setting.
  if (Error e = files::replaceFile(path, path + QStringLiteral(".tmp"), bytes)) {
    vlog::line(QStringLiteral("vellumbox: save settings: %1").arg(e.message()));
    return;
  }
  m_writtenSeq = seq;
}
