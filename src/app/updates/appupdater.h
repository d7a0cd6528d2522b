#pragma once
// How the program reaches its update service (the tray's item, the settings page's card,
// start-up). Abstract so that the settings page can be tested against a fake.

#include <QDateTime>
#include <QString>
#include <functional>

class QAction;
class QObject;

class appUpdater {
public:
  virtual ~appUpdater() = default;

  // Whether the service checks by itself; true until the user turns it off. Any thread.
  virtual bool AutomaticChecks() = 0;
  // Starts a check now and returns at once; the service shows the outcome in its own window.
  virtual void Check() = 0;
  // Whether this copy can update itself. Touches the disk: never on the UI thread.
  virtual bool Enabled() = 0;
  // The time of the last check; invalid when there has been none. Any thread.
  virtual QDateTime LastCheck() = 0;
  // A fresh tray menu item, owned by parent, that starts a check when chosen. UI thread.
  virtual QAction* MenuItem(QObject* parent) = 0;
  // callback runs, on a thread of the service's, after each change of the service's state
  // (the automatic-checks choice, the last check, an update found). Call the returned
  // function to end the subscription.
  virtual std::function<void()> OnChange(std::function<void()> callback) = 0;
  // Turns automatic checks on or off; stored by the service, which reschedules. UI thread,
  // returns at once.
  virtual void SetAutomaticChecks(bool on) = 0;

  // Start-up: this version has started (UI thread, once).
  virtual void ReportStarted() = 0;
  // Start-up: the newer version that failed to start and was replaced by this one, or
  // empty; reported once only.
  virtual QString TakeRolledBack() = 0;
};
