// The settings page's sync operations: the switch and the folder are saved first and then
// handed to the application, which starts or stops syncing; a typed passphrase goes
// straight to the application and is never kept here.

#include "ui/prefs/prefsstate.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// A folder that was chosen but is not there (a drive not mounted, a folder moved away).
bool missingFolder(const QString& folder) {
  return !folder.isEmpty() && !QFileInfo(folder).isDir();
}

}  // namespace

void prefsState::refreshSync(const Settings& s) {
  syncAvailable = a->hasSync();
  syncEnabled = s.SyncEnabled;
  syncFolder = s.SyncFolder;
  syncFolderMissing = missingFolder(s.SyncFolder);
  readSync();
}

void prefsState::readSync() {
  if (!syncAvailable) return;
  sync = a->syncNow();
  // The service finds a folder gone (or back) before the page looks again.
  syncFolderMissing = missingFolder(syncFolder);
}

void prefsState::syncChanged() {
  const bool on = syncEnabled;
  save([on](Settings& s) { s.SyncEnabled = on; });
  a->syncSettingsChanged();
  readSync();
}

void prefsState::chooseSyncFolder() {
  QPointer<prefsState> self(this);
  a->chooseSyncFolder(syncFolder, [self](const QString& folder) {
    if (!self || folder.isEmpty()) return;
    self->save([folder](Settings& s) { s.SyncFolder = folder; });
    self->syncFolder = folder;
    self->a->syncSettingsChanged();
    self->readSync();
  });
}

void prefsState::useSyncPassphrase(const QString& passphrase) {
  if (passphrase.isEmpty() || !syncEnabled || syncFolder.value().isEmpty()) return;
  a->useSyncPassphrase(passphrase.toUtf8());
  readSync();
}
