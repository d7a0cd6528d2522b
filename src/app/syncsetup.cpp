// The application's side of sync: one service and the flow that gets it its passphrase,
// made at ready when this build can sync, and what the settings page asks of them
// through its host.

#include "app/application.h"
#include "app/settingshost.h"
#include "locales/catalog_gen.h"
#include "ui/prefs/passphrasedialog.h"
#include "ui/prefs/prefsstate.h"
#include "ui/stripview.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#ifdef VELLUMBOX_SYNC
#include "app/sync/keyring.h"
#include "app/sync/syncflow.h"
#include "app/sync/syncservice.h"

// The order matters: the hooks use m_syncService, so it is made first, and the signals are
// connected before apply() sets the flow going, so that no change it causes is missed.
void Application::startSync() {
  // The data folder main made (the device's id is kept there).
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Neither the service nor the flow is made then, which is why the functions below test for null.
  if (data.isEmpty()) return;
  m_syncService = new SyncService(m_store, m_settings, data, this);
  SyncFlow::Hooks hooks;
  hooks.load = keyring::load;
  hooks.store = keyring::store;
  hooks.start = [this](const QString& folder, const QByteArray& passphrase) {
    m_syncService->start(folder, passphrase);
  };
  hooks.stop = [this] { m_syncService->stop(); };
  hooks.ask = [this](const QString& folder, bool wrong, SyncFlow::Answer answer) {
    // Without a view the dialog is a window of its own. show() does not wait: the answer reaches
    // the flow later, through the callback.
    auto* dialog =
        new SyncPassphraseDialog(folder, wrong, std::move(answer), m_view ? &m_view->dark : nullptr);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  };
  m_syncFlow = new SyncFlow(std::move(hooks), this);
  // The service reports from its own thread.
  connect(
      m_syncService, &SyncService::statusChanged, this,
      [this] {
        // The status is read when the queued call runs, so it may be newer than the change that
        // queued it. The flow hears of it before syncChanged goes out, so that listeners find the
        // flow up to date.
        m_syncFlow->serviceState(m_syncService->status().state);
        emit syncChanged();
      },
      Qt::QueuedConnection);
  connect(m_syncFlow, &SyncFlow::changed, this, &Application::syncChanged);
  if (m_view) connect(this, &Application::syncChanged, m_view->prefs, &prefsState::readSync);
  const Settings s = m_settings->Get();
  // The last argument tells this call at start from the later ones in syncSettingsChanged(), which
  // pass false.
  m_syncFlow->apply(s.SyncEnabled, s.SyncFolder, true);
}

void Application::stopSync() {
  if (m_syncService) m_syncService->stop();
}

bool settingsHost::hasSync() {
  return m_app.syncFlow() != nullptr;
}

// Joins two sources: the state, message and devices come from the service, waiting and kept from
// the flow. Without a flow the page gets a default prefsSync.
prefsSync settingsHost::syncNow() {
  prefsSync shown;
  SyncFlow* flow = m_app.syncFlow();
  if (!flow) return shown;
  // A copy taken once, so that the state, message and devices shown belong to the same moment.
  const SyncStatus status = m_app.syncService()->status();
  switch (status.state) {
    case SyncStatus::State::Off:
      shown.state = prefsSync::State::Off;
      break;
    case SyncStatus::State::Opening:
      shown.state = prefsSync::State::Opening;
      break;
    case SyncStatus::State::Running:
      shown.state = prefsSync::State::Running;
      break;
    case SyncStatus::State::WrongPassphrase:
      shown.state = prefsSync::State::WrongPassphrase;
      break;
    case SyncStatus::State::Failed:
      shown.state = prefsSync::State::Failed;
      break;
  }
  shown.message = status.message;
  for (const SyncDevice& d : status.devices) shown.devices.append({d.name, d.lastWrite, d.self});
  shown.waiting = flow->waiting();
  shown.kept = flow->kept();
  return shown;
}

// Takes no values but reads them back from the settings store, so the new ones must be stored
// before this is called.
void settingsHost::syncSettingsChanged() {
  SyncFlow* flow = m_app.syncFlow();
  if (!flow) return;
  const Settings s = m_app.settings()->Get();
  flow->apply(s.SyncEnabled, s.SyncFolder, false);
}

void settingsHost::useSyncPassphrase(const QByteArray& passphrase) {
  if (SyncFlow* flow = m_app.syncFlow()) flow->usePassphrase(passphrase);
}

#else

// Without VELLUMBOX_SYNC the same functions exist but do nothing, so callers need no #ifdef;
// hasSync() tells them there is no sync.
void Application::startSync() {}
void Application::stopSync() {}
bool settingsHost::hasSync() {
  return false;
}
prefsSync settingsHost::syncNow() {
  return {};
}
void settingsHost::syncSettingsChanged() {}
void settingsHost::useSyncPassphrase(const QByteArray&) {}

#endif

// Built with or without sync. Returns at once; the choice arrives through chosen, which is not
// called when the dialog is cancelled.
void settingsHost::chooseSyncFolder(const QString& current, std::function<void(const QString&)> chosen) {
  // Not modal: the event loop (copies, the service's news) goes on while it is open.
  auto* dialog = new QFileDialog(nullptr, locales::PrefsSyncChooseTitle(), current);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [chosen = std::move(chosen)](const QString& folder) {
                     // The path is made absolute and tidy before it is handed on: "/home/a/../b/"
                     // becomes "/home/b".
                     if (!folder.isEmpty()) chosen(QDir::cleanPath(QDir(folder).absolutePath()));
                   });
  dialog->open();
}
