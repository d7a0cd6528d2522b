// The application's side of the settings page: its test notification and its updates
// card.

#include "app/application.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"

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
  return false;
}

bool Application::updatesAutomatic() {
  return false;
}

QDateTime Application::updatesLastCheck() {
  return {};
}

void Application::setUpdatesAutomatic(bool) {}

void Application::checkForUpdates() {}
