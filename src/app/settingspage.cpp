// The application's side of the settings page: its test notification and its updates
// card.

#include "app/application.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/updates/appupdater.h"

bool Application::notificationsSupported() {
  return note && note->supported();
}

Error Application::showTestNotification() {
  if (!note) return Error(QStringLiteral("this system can't show notifications"));
  return note->show(testNotification());
}

bool Application::notificationsRefused(const Error& error) {
  return isNotAllowed(error);
}

bool Application::hasUpdates() {
  return updates != nullptr;
}

bool Application::updatesAutomatic() {
  return updates && updates->AutomaticChecks();
}

QDateTime Application::updatesLastCheck() {
  return updates ? updates->LastCheck() : QDateTime();
}

void Application::setUpdatesAutomatic(bool on) {
  if (updates) updates->SetAutomaticChecks(on);
}

void Application::checkForUpdates() {
  if (updates) updates->Check();
}
