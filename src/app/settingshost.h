#pragma once
// The settings page's host: what the page asks of the program beyond the history and the
// settings file, answered from the application, its notifier and its update service.

#include "ui/prefs/prefshost.h"

class Application;

class settingsHost : public prefsHost {
public:
  explicit settingsHost(Application& app) : m_app(app) {}

  Error registerShortcut(const QString& text) override;
  void updateTrayMenu() override;
  void setPlacement(const QString& placement) override;
  bool opensAtLogin() const override;
  Error setOpenAtLogin(bool on) override;
  bool notificationsSupported() override;
  Error showTestNotification() override;
  bool notificationsRefused(const Error& error) override;
  void openNotificationSettings() override;
  bool hasNotificationSettings() override;
  bool hasUpdates() override;
  bool updatesAutomatic() override;
  QDateTime updatesLastCheck() override;
  void setUpdatesAutomatic(bool on) override;
  void checkForUpdates() override;
  void quit() override;
  bool pasteCopiesOnly() override;
  QString shortcutCommand() override;
  // Sync (syncsetup.cpp).
  bool hasSync() override;
  prefsSync syncNow() override;
  void syncSettingsChanged() override;
  void useSyncPassphrase(const QByteArray& passphrase) override;
  void chooseSyncFolder(const QString& current, std::function<void(const QString&)> chosen) override;

private:
  Application& m_app;
};
