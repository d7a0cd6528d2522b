/*
 * Keeps no state of its own: calls go straight through m_plugin, a reference, so the service must
 * outlive this object.
 */
#include "app/updates/pluginupdater.h"

#include "app/updates/updateplugin.h"

bool pluginUpdater::AutomaticChecks() {
  return m_plugin.automaticChecks();
}

void pluginUpdater::Check() {
  m_plugin.check();
}

bool pluginUpdater::Enabled() {
  return m_plugin.enabled();
}

QDateTime pluginUpdater::LastCheck() {
  return m_plugin.lastCheck();
}

QAction* pluginUpdater::MenuItem(QObject* parent) {
  return m_plugin.menuItem(parent);
}

// The callback is moved into the call, and the function the service returns goes back to the
// caller unchanged.
std::function<void()> pluginUpdater::OnChange(std::function<void()> callback) {
  return m_plugin.onChange(std::move(callback));
}

void pluginUpdater::SetAutomaticChecks(bool on) {
  m_plugin.setAutomaticChecks(on);
}

void pluginUpdater::ReportStarted() {
  m_plugin.reportStarted();
}

QString pluginUpdater::TakeRolledBack() {
  return m_plugin.takeRolledBack();
}
