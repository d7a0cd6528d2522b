/*
 * Converts the update state to and from a small JSON file and keeps a copy in memory for several
 * threads. Reading always yields a usable state, with defaults for what is absent. One mutex
 * guards the memory and another the file, so a slow write does not block readers.
 */
#include "app/updates/updatestate.h"

#include "core/files.h"
#include "core/log.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace updates {

UpdateState readState(const QString& path, Error* error) {
  UpdateState state;
  bool notFound = false;
  // Not a FIFO or a device, and nothing large: any of these would stall or bloat the start.
  const Result<QByteArray> bytes = files::readSmallFile(path, &notFound);
  if (!bytes.ok()) {
    // A missing file is normal on a first run and is not passed on as an error.
    if (!notFound && error) *error = bytes.error();
    return state;
  }
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes.value(), &parseError);
  if (!doc.isObject()) {
    if (error) *error = Error(QStringLiteral("%1: %2").arg(path, parseError.errorString()));
    return state;
  }
  const QJsonObject o = doc.object();
  // A missing or wrongly typed value falls back by itself: true here, an invalid date or empty
  // text below.
  state.automaticChecks = o.value(QLatin1String("automaticChecks")).toBool(true);
  state.lastCheck = QDateTime::fromString(o.value(QLatin1String("lastCheck")).toString(), Qt::ISODateWithMs);
  state.skippedVersion = o.value(QLatin1String("skippedVersion")).toString();
  const QJsonObject trial = o.value(QLatin1String("trial")).toObject();
  state.trialVersion = trial.value(QLatin1String("version")).toString();
  state.trialPrevious = trial.value(QLatin1String("previous")).toString();
  state.trialState = trial.value(QLatin1String("state")).toString();
  state.rolledBack = o.value(QLatin1String("rolledBack")).toString();
  return state;
}

Error writeState(const QString& path, const UpdateState& state) {
  QJsonObject o;
  o.insert(QLatin1String("automaticChecks"), state.automaticChecks);
  // Stored in UTC, so a change of time zone does not shift it: 10:15:02 at UTC+1 is written as
  // 09:15:02.000Z.
  if (state.lastCheck.isValid())
    o.insert(QLatin1String("lastCheck"), state.lastCheck.toUTC().toString(Qt::ISODateWithMs));
  if (!state.skippedVersion.isEmpty()) o.insert(QLatin1String("skippedVersion"), state.skippedVersion);
  // The version decides for the whole trial: once it is empty, the previous version and the state
  // are left out too.
  if (!state.trialVersion.isEmpty()) {
    QJsonObject trial;
    trial.insert(QLatin1String("version"), state.trialVersion);
    trial.insert(QLatin1String("previous"), state.trialPrevious);
    trial.insert(QLatin1String("state"), state.trialState);
    o.insert(QLatin1String("trial"), trial);
  }
  if (!state.rolledBack.isEmpty()) o.insert(QLatin1String("rolledBack"), state.rolledBack);
  return files::replaceFile(path, path + QStringLiteral(".tmp"), QJsonDocument(o).toJson());
}

StateFile::StateFile(QString path) : m_path(std::move(path)) {
  Error error;
  m_state = readState(m_path, &error);
  // A damaged file costs the choices it held, not the service: the defaults apply.
  if (error) vlog::line(QStringLiteral("vellumbox: update state: %1").arg(error.message()));
}

UpdateState StateFile::get() const {
  QMutexLocker lock(&m_mu);
  return m_state;
}

void StateFile::update(const std::function<void(UpdateState&)>& fn) {
  // The function runs with the mutex held, so it must not call get or update on this object, which
  // would deadlock.
  QMutexLocker lock(&m_mu);
  fn(m_state);
}

Error StateFile::change(const std::function<void(UpdateState&)>& fn) {
  update(fn);
  return save();
}

Error StateFile::save() {
  // Taken before the state is copied: a copy made earlier could wait here and then overwrite a
  // newer one. The state's mutex is held just for that copy, not during the write.
  QMutexLocker write(&m_writeMu);
  const Error error = writeState(m_path, get());
  if (error) vlog::line(QStringLiteral("vellumbox: update state: %1").arg(error.message()));
  return error;
}

}  // namespace updates
