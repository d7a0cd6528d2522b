#pragma once
// What the settings page asks of the application beyond the history and the settings
// file: the global shortcut, the tray menu, the panel's edge, open at login,
// notifications, the update service and quitting. The application implements it; page
// tests give the state a recording fake instead.

#include "core/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// Sync with other computers, as the settings page shows it.
struct prefsSyncDevice {
  QString name;
  QDateTime lastWrite;  // invalid: nothing written yet
  bool self = false;    // this computer

  friend bool operator==(const prefsSyncDevice&, const prefsSyncDevice&) = default;
};

struct prefsSync {
  enum class State { Off, Opening, Running, WrongPassphrase, Failed };
  State state = State::Off;
  QString message;  // why it failed
  QList<prefsSyncDevice> devices;
  bool waiting = false;  // for a passphrase typed by hand
  bool kept = false;     // the keyring holds the folder's passphrase

  friend bool operator==(const prefsSync&, const prefsSync&) = default;
};

class prefsHost {
public:
  virtual ~prefsHost() = default;

  // Replaces the global shortcut (empty text: none). On error no shortcut is registered,
  // the previous one included. UI thread.
  virtual Error registerShortcut(const QString& text) = 0;
  // Rebuilds the tray menu, whose entries show the shortcut and the open-at-login state.
  // UI thread.
  virtual void updateTrayMenu() = 0;
  // Saves the screen edge and moves a visible panel there. UI thread.
  virtual void setPlacement(const QString& placement) = 0;

  // Whether the system starts the program at login, and changing that. UI thread.
  virtual bool opensAtLogin() const = 0;
  virtual Error setOpenAtLogin(bool on) = 0;

  // Whether this system can show notifications at all. UI thread.
  virtual bool notificationsSupported() = 0;
  // Shows the test notification and waits for the system's answer, which may take as
  // long as the user takes to grant permission. Runs on a background task.
  virtual Error showTestNotification() = 0;
  // Whether error is the system's refusal because the user does not allow notifications.
  virtual bool notificationsRefused(const Error& error) = 0;
  // Opens the system's notification settings. UI thread.
  virtual void openNotificationSettings() = 0;
  // Whether the system has a page of notification settings to open at all; where it has
  // none, the page offers no link to it. UI thread.
  virtual bool hasNotificationSettings() { return true; }

  // The update service, when the application has one; every other call below is made
  // only then. UI thread.
  virtual bool hasUpdates() = 0;
  virtual bool updatesAutomatic() = 0;
  // The last check; invalid when there has been none.
  virtual QDateTime updatesLastCheck() = 0;
  virtual void setUpdatesAutomatic(bool on) = 0;
  virtual void checkForUpdates() = 0;

  // Sync with other computers, when this build has it; every other sync call below is
  // made only then. UI thread.
  virtual bool hasSync() { return false; }
  virtual prefsSync syncNow() { return {}; }
  // The saved switch or folder changed: starts, starts again or stops syncing, with the
  // passphrase the keyring holds, else waiting for useSyncPassphrase.
  virtual void syncSettingsChanged() {}
  // A passphrase typed in the page for the saved folder: used at once, and kept in the
  // keyring once the folder has taken it.
  virtual void useSyncPassphrase(const QByteArray&) {}
  // Lets the user choose the sync folder, starting at current; chosen gets its absolute
  // path, and is never called when the user cancels.
  virtual void chooseSyncFolder(const QString&, std::function<void(const QString&)>) {}

  // Asks the application to quit, as the tray's quit does. UI thread.
  virtual void quit() = 0;

  // A session where direct pasting can only copy: nothing can type into its windows
  // (Wayland ones, without a virtual keyboard). UI thread.
  virtual bool pasteCopiesOnly() { return false; }
  // Where the shortcut reaches only some windows (an X key grab in a Wayland session),
  // the command the user binds a key to in the desktop's own settings; else empty. UI
  // thread.
  virtual QString shortcutCommand() { return {}; }
};

// A host with nothing behind it: no global shortcut, tray, notifications or update
// service; changing open at login fails. For a panel made without an application.
prefsHost& inertPrefsHost();
