#pragma once
// appUpdater as the program's own update service (UpdatePlugin): each operation forwards
// to the service's operation of the same meaning.

#include "app/updates/appupdater.h"

namespace updates {
class UpdatePlugin;
}

class pluginUpdater : public appUpdater {
public:
  explicit pluginUpdater(updates::UpdatePlugin& plugin) : m_plugin(plugin) {}

  bool AutomaticChecks() override;
  void Check() override;
  bool Enabled() override;
  QDateTime LastCheck() override;
  QAction* MenuItem(QObject* parent) override;
  std::function<void()> OnChange(std::function<void()> callback) override;
  void SetAutomaticChecks(bool on) override;
  void ReportStarted() override;
  QString TakeRolledBack() override;

private:
  updates::UpdatePlugin& m_plugin;
};
