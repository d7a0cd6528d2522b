#pragma once
// The user's settings and "settings.json": read once at start, repaired, handed out as
// copies, and rewritten whole after every change.
//
// Locks: mu guards s and is never held while the file is written. Writes are serialised by
// a second lock of their own (m_writeMu) that is only taken after mu has been released, so
// the two are never nested.

#include "core/excludedapps.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// The global shortcut a new installation starts with, and the settings page puts back.
inline const QString kDefaultShortcut = QStringLiteral("Ctrl+Alt+V");

struct Settings {
  QString Shortcut = kDefaultShortcut;
  qint64 MaxItems = 500;
  bool PasteDirect = true;
  QString Placement = QStringLiteral("right");  // "right", "left" or "bottom"
  bool Notify = false;
  QString Language;  // "en", "es" or "system" once loaded; empty until then
  qint64 ExpireDays = 0;
  // How long a copy that looks like a credential is kept in memory, in minutes (0: until
  // quit). Written to the file only when it differs from the default.
  qint64 ForgetSecretsMinutes = 10;
  // Replaced, never edited in place, so a copy from Get() never changes under its holder.
  QList<ExcludedApp> ExcludedApps;
  // Sharing the history through a replicated folder: off until the user turns it on. The
  // folder is absolute (a relative one is dropped at open); the passphrase is never here.
  // Both are written only when set, like ForgetSecretsMinutes.
  bool SyncEnabled = false;
  QString SyncFolder;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The expiries the program offers and accepts, in days (0: never), shortest first.
inline constexpr qint64 kExpiryDays[] = {0, 1, 7, 30, 90};
// The lifetimes offered for secrets, in minutes (0: until quit), in the order offered.
inline constexpr qint64 kForgetMinutes[] = {1, 10, 60, 0};
inline constexpr qint64 kDefaultForgetMinutes = 10;

class SettingsStore;
using SettingsStorePtr = std::shared_ptr<SettingsStore>;

class SettingsStore {
public:
  // Never fails: an unreadable or damaged file leaves the defaults (logged when damaged).
  // Nothing is written until the first Update.
  static SettingsStorePtr OpenSettings(const QString& path);

  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A copy of the whole settings; any thread.
  Settings Get() const;

  // Applies change under the lock, then writes the whole file (mode 0600, in place) with
  // the lock released. change must not call Get or Update. A failed write is logged and
  // the change stays in memory, reaching the file with the next successful Update.
  void Update(const std::function<void(Settings&)>& change);

private:
  explicit SettingsStore(QString path);

  const QString path;
  mutable std::mutex mu;
  Settings s;
  quint64 m_encodedSeq = 0;  // under mu: numbers each encoding in the order the changes were made

  std::mutex m_writeMu;
  quint64 m_writtenSeq = 0;  // under m_writeMu: the newest encoding that reached the file

  // Tests only: runs between the change and its write, with no lock held, so a test can
  // make two updates reach the file out of order.
  std::function<void()> m_beforeWrite;
  friend class TestSettings;
};
