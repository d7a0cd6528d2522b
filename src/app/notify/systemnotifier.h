#pragma once
// The system's notifications: the freedesktop notification service on the session bus
// (systemnotifier_unix.cpp), the tray icon's messages on Windows
// (systemnotifier_windows.cpp).

#include "app/notify/notifier.h"

#include <QObject>
#include <functional>
#include <memory>

class QSystemTrayIcon;

class systemNotifier : public QObject, public notifier {
  Q_OBJECT
public:
  // trayIcon: where Windows shows its messages (asked on the UI thread at each
  // notification); unused elsewhere. Create on the UI thread.
  explicit systemNotifier(std::function<QSystemTrayIcon*()> trayIcon = {}, QObject* parent = nullptr);
  ~systemNotifier() override;

  Error show(const notificationRequest& request) override;
  bool supported() override;

signals:
  // A notification of ours was clicked; on the UI thread.
  void clicked(const QString& identifier);

private:
  struct Private;
  std::unique_ptr<Private> d;
};

// Whether the system has a page of notification settings, and opening it (an error where
// there is none).
bool systemHasNotificationSettings();
Error openSystemNotificationSettings();
