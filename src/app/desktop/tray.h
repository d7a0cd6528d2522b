#pragma once
// The tray icon and its menu: show, settings, the update service's item, open at login,
// clear and quit. The icon is made once the desktop offers a tray; the menu follows the
// registered shortcut, the open-at-login state and the interface language.

#include <QObject>
#include <QPointer>

class Application;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;

class trayIcon : public QObject {
  Q_OBJECT
public:
  explicit trayIcon(Application& app);

  // Makes the icon now, or once the desktop has a tray; UI thread, once.
  void setup();
  // Rebuilds the whole menu: after a new shortcut, an open-at-login change or a change of
  // language. Nothing before the icon exists. UI thread.
  void updateMenu();
  // The icon, or null until it exists.
  QSystemTrayIcon* icon() const;

private:
  // Asks whether to clear the whole history, without blocking the UI thread.
  void confirmClear();

  Application& m_app;
  QPointer<QSystemTrayIcon> m_icon;
  QPointer<QMenu> m_menu;
  QPointer<QMessageBox> m_clearDialog;
};
