// The settings page's host: each answer from the application, the notifier or the update
// service it was wired with.

#include "app/settingshost.h"

#include "app/application.h"
#include "app/desktop/login.h"
#include "app/desktop/tray.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/notify/systemnotifier.h"
#include "app/startup/command.h"
#include "app/updates/appupdater.h"
#include "app/waylandside.h"
#include "core/log.h"

Error settingsHost::registerShortcut(const QString& text) {
  return m_app.registerShortcut(text);
}

void settingsHost::updateTrayMenu() {
  m_app.tray().updateMenu();
}

void settingsHost::setPlacement(const QString& placement) {
  m_app.setPlacement(placement);
}

bool settingsHost::opensAtLogin() const {
  // The leading :: picks the free function; without it the name would resolve to this member,
  // which would call itself without end.
  return ::opensAtLogin();
}

Error settingsHost::setOpenAtLogin(bool on) {
  // Qualified for the same reason as in opensAtLogin: an unqualified call would recurse.
  return ::setOpenAtLogin(on);
}

// A null notifier counts as unsupported, and the && keeps supported() from being called through
// it.
bool settingsHost::notificationsSupported() {
  notifier* note = m_app.wiring().note;
  return note && note->supported();
}

Error settingsHost::showTestNotification() {
  notifier* note = m_app.wiring().note;
  // Without a notifier the caller gets an Error to display, just as it would from a failed show().
  if (!note) return Error(QStringLiteral("this system can't show notifications"));
  return note->show(testNotification());
}

bool settingsHost::notificationsRefused(const Error& error) {
  return isNotAllowed(error);
}

void settingsHost::openNotificationSettings() {
  // The method returns nothing, so a failure reaches only the log.
  if (const Error error = openSystemNotificationSettings())
    vlog::line(QStringLiteral("vellumbox: open notification settings: %1").arg(error.message()));
}

bool settingsHost::hasNotificationSettings() {
  return systemHasNotificationSettings();
}

// The pointer alone decides. The other update methods test it again, so calling them without an
// update service is harmless.
bool settingsHost::hasUpdates() {
  return m_app.wiring().updates != nullptr;
}

bool settingsHost::updatesAutomatic() {
  appUpdater* updates = m_app.wiring().updates;
  return updates && updates->AutomaticChecks();
}

QDateTime settingsHost::updatesLastCheck() {
  appUpdater* updates = m_app.wiring().updates;
  // Without an update service the result is a null QDateTime, so test isValid() before formatting
  // it.
  return updates ? updates->LastCheck() : QDateTime();
}

void settingsHost::setUpdatesAutomatic(bool on) {
  if (appUpdater* updates = m_app.wiring().updates) updates->SetAutomaticChecks(on);
}

void settingsHost::checkForUpdates() {
  if (appUpdater* updates = m_app.wiring().updates) updates->Check();
}

void settingsHost::quit() {
  m_app.quit();
}

// True only in a Wayland session where waylandKeyboard() is false; outside Wayland the second test
// is not even made.
bool settingsHost::pasteCopiesOnly() {
  return waylandSession() && !waylandKeyboard();
}

// An empty string means there is no command to offer: either the session is not Wayland, or the
// portal shortcut is already bound.
QString settingsHost::shortcutCommand() {
  // A second launch shows the panel: a key the desktop binds to it works everywhere.
  return waylandSession() && !portalShortcutBound() ? programCommand() : QString();
}
