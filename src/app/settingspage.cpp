// The application's side of the settings page: its test notification and its updates
// card.

#include "app/application.h"
#include "app/notify/copied.h"
#include "app/notify/notifier.h"
#include "app/updates/appupdater.h"

bool Application::notificationsSupported() {
  // The && both guards the call and turns a null notifier into a plain false.
  return m_wiring.note && m_wiring.note->supported();
}

Error Application::showTestNotification() {
  // Checked here as well, so the call is valid even if notificationsSupported was never asked.
  if (!m_wiring.note) return Error(QStringLiteral("this system can't show notifications"));
  return m_wiring.note->show(testNotification());
}

bool Application::notificationsRefused(const Error& error) {
  return isNotAllowed(error);
}

bool Application::hasUpdates() {
  return m_wiring.updates != nullptr;
}

bool Application::updatesAutomatic() {
  return m_wiring.updates && m_wiring.updates->AutomaticChecks();
}

QDateTime Application::updatesLastCheck() {
  // The fallback QDateTime is null, so isValid() is false on it.
  return m_wiring.updates ? m_wiring.updates->LastCheck() : QDateTime();
}

void Application::setUpdatesAutomatic(bool on) {
  // With no update service the choice is dropped without an error; updatesAutomatic keeps
  // answering false.
  if (m_wiring.updates) m_wiring.updates->SetAutomaticChecks(on);
}

void Application::checkForUpdates() {
  if (m_wiring.updates) m_wiring.updates->Check();
}
