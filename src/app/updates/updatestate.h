#pragma once
// The update service's own state, kept across runs in "updates.json" in the data folder
// (owner-only, written through a temporary file and a rename), apart from the settings:
//
//   {"automaticChecks": true, "lastCheck": "2026-03-04T09:15:02.000Z",
//    "skippedVersion": "1.3.0",
//    "trial": {"version": "1.4.0", "previous": "1.3.0", "state": "trying"},
//    "rolledBack": "1.4.0"}

#include "core/error.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <functional>

namespace updates {

struct UpdateState {
  bool automaticChecks = true;
  QDateTime lastCheck;     // invalid: never checked
  QString skippedVersion;  // the release the user chose to skip

  // The first start of an installed update: "trying" until that version reports it
  // started, then "ready". Empty when no update is under trial.
  QString trialVersion;
  QString trialPrevious;
  QString trialState;

  QString rolledBack;  // a version that failed to start and was put back, not yet reported
};

inline constexpr char16_t kStateFile[] = u"updates.json";

// Reads the file; a missing file gives the defaults, a damaged one the defaults and an error.
UpdateState readState(const QString& path, Error* error = nullptr);
Error writeState(const QString& path, const UpdateState& state);

// The state in memory and on disk, shared by the service's threads.
class StateFile {
public:
  explicit StateFile(QString path);

  const QString& path() const { return m_path; }
  UpdateState get() const;
  // Changes the state in memory only; any thread.
  void update(const std::function<void(UpdateState&)>& fn);
  // Writes the state as it now is. Writes happen one at a time, each with the state of its
  // moment, so the file ends with the latest. Never on the UI thread (it writes).
  Error save();
  // update, then save.
  Error change(const std::function<void(UpdateState&)>& fn);

private:
  QString m_path;
  mutable QMutex m_mu;  // m_state
  QMutex m_writeMu;     // the file
  UpdateState m_state;
};

}  // namespace updates
