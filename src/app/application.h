#pragma once
// The one application object: it owns the history and the settings, receives the toolkit's
// application events, and is where the panel window, tray icon, global shortcut,
// notifications and update service attach.

#include "core/item.h"
#include "core/settings.h"
#include "core/store.h"
#include "ui/actions.h"

#include <QObject>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;
class QSystemTrayIcon;
class stripView;
class notifier;
class shortcutRegistry;
class systemShortcuts;
class appUpdater;
class settingsHost;
class trayIcon;
class SyncService;
class SyncFlow;

class QScreen;

// What main wires in; each part may be left out (the tests leave most).
struct appWiring {
  // The source application of a copy: looked up on the UI thread inside the change
  // callback, then given its icon and colour on the capture task. Unset, copies are
  // recorded with an empty source.
  std::function<SourceApp()> frontmostApp;
  std::function<SourceApp(const SourceApp&)> decorate;
  // True when the clipboard asks monitors to leave the content alone; UI thread.
  std::function<bool()> clipboardExcluded;
  notifier* note = nullptr;          // copy notifications; none: no notifications
  shortcutRegistry* keys = nullptr;  // none: the system's global shortcuts
  appUpdater* updates = nullptr;     // the update service; none: no updates
};

class Application : public QObject, public actions {
  Q_OBJECT
public:
  Application(StorePtr store, SettingsStorePtr settings, appWiring wiring = {});
  ~Application() override;

  // The process-wide application object, or null before main creates it.
  static Application* instance();

  const StorePtr& store() const { return m_store; }
  const SettingsStorePtr& settings() const { return m_settings; }
  const appWiring& wiring() const { return m_wiring; }
  // The history panel's view state (a child of this object), made at the latest by ready.
  stripView* view() const { return m_view; }
  QWidget* panel() const;                                // null until the panel window exists
  trayIcon& tray() const { return *m_tray; }             // its icon made just after ready
  bool quitting() const { return m_quitting; }           // a quit is under way; UI thread
  const QString& shortcut() const { return m_shortcut; } // the registered global shortcut, or empty

  // Once, on the UI thread, when the event loop runs: from its end copies are recorded and
  // the hidden panel window exists. The tray icon and the shortcut follow at the next turn
  // of the loop; the panel's content shortly after, or at the first show.
  void ready();
  // Asks the toolkit to quit, the same request as any other quit; UI thread.
  void quit();
  // After the event loop has ended: lets running capture tasks finish, then writes any
  // pending save.
  void finish();

  // The panel window; each may be called from any thread (panelwindow.cpp).
  void showPanel();
  void hidePanel(bool restore) override;
  void togglePanel();
  // Places the panel on the display under the pointer (or on), in its work area; UI thread.
  void placePanel(QScreen* on = nullptr);
  // placePanel on the next turn of the loop, on the panel's display, when it is shown.
  void placePanelSoon();
  // Stores the new screen edge and moves a visible panel there; UI thread.
  void setPlacement(const QString& placement);
  // Shows the panel on its settings page; UI thread.
  void showSettings();

  // Replaces the global shortcut, which toggles the panel (shortcuts.cpp); empty text
  // leaves none. On error no shortcut is registered. UI thread.
  Error registerShortcut(const QString& text);
  // Releases the X key grab of the registered shortcut, which stays registered for the
  // tray menu: the desktop's portal has bound it instead. UI thread.
  void dropKeyGrab();

  // A notification of ours was clicked; UI thread.
  void notificationClicked();

  // Sync with other computers (syncsetup.cpp): started at ready when the settings say so,
  // stopped at finish. Both null in a build without sync, or before ready.
  void startSync();
  void stopSync();
  SyncService* syncService() const { return m_syncService; }
  SyncFlow* syncFlow() const { return m_syncFlow; }

  // actions: writing an item back and pasting it; UI thread.
  void paste(const ItemPtr& item, bool plain) override;
  void copyOnly(const ItemPtr& item) override;

  // Keeps the settings page in step with the update service: updatesChanged after each
  // change the service reports, and updatesEnabledKnown once, when a background task has
  // asked whether this copy can update itself. UI thread, once; nothing without a service.
  void watchUpdates();

signals:
  // Both on the UI thread.
  void updatesChanged();
  void updatesEnabledKnown(bool enabled);
  // The sync service or its passphrase flow changed.
  void syncChanged();

public:
  // The copy notification of a recorded copy; capture task.
  void notifyCopied(const Item& item, const QByteArray& imageBytes);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Each change of the history, on the UI thread: the forget timer and the trace.
  void historyChanged();
  void followDisplays();
  // The tray icon and the global shortcut, once, just after ready; UI thread.
  void setupControls();
  // Makes the panel's content and native window, once; UI thread.
  void buildPanel();

  StorePtr m_store;
  SettingsStorePtr m_settings;
  appWiring m_wiring;
  stripView* m_view = nullptr;
  SyncService* m_syncService = nullptr;  // both children of this object; none without sync
  SyncFlow* m_syncFlow = nullptr;
  QPointer<QWidget> m_panel;
  trayIcon* m_tray;  // a child of this object
  bool m_quitting = false;
  bool m_showOnReady = false;  // a show asked for before the panel window exists
  QString m_shortcut;
  std::unique_ptr<settingsHost> m_settingsHost;
  std::unique_ptr<QWidget> m_panelWindow;  // destroyed before the view it shows
  QTimer m_pruneTimer;
  // Due when the next unpinned secret is to be forgotten; set again after every change.
  QTimer m_forgetTimer;
  void armForget();
  bool m_loopEnded = false;
  bool m_hidingPanel = false;
  std::unique_ptr<systemShortcuts> m_systemKeys;  // made when keys is absent
  QPropertyNotifier m_settingsTrace;
};
