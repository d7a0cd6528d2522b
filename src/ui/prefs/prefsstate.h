#pragma once
// The settings page's state: one reactive value per control, filled from the settings
// file and the system each time the page opens, and the operations behind every control.
// Each operation saves first and then applies the change at once.
//
// Everything here runs on the UI thread. The test notification is shown on a background
// task that touches none of this state and posts its outcome back.

#include "core/excludedapps.h"
#include "core/settings.h"
#include "core/shortcut.h"
#include "core/store.h"
#include "core/timestamp.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "ui/prefs/prefshost.h"

// The history panel's values the page reads and writes; they belong to the panel view.
struct prefsPanelValues {
  QProperty<QString>* placement = nullptr;  // the Position list edits it directly
  QProperty<bool>* settingsOpen = nullptr;
  QProperty<bool>* vertical = nullptr;  // the sidebar layout
  QProperty<Timestamp>* now = nullptr;  // the panel clock
  QProperty<bool>* dark = nullptr;      // the system's dark appearance
};

class prefsState : public QObject {
  Q_OBJECT
public:
  // The clear button waits this long for its second click.
  static constexpr std::chrono::milliseconds kDisarm{3000};

  prefsState(StorePtr store, SettingsStorePtr settings, prefsHost* a, prefsPanelValues panel,
             QObject* parent = nullptr);
  ~prefsState() override;

  const StorePtr store;
  const SettingsStorePtr settings;
  prefsHost* const a;
  const prefsPanelValues panel;

  // Reactive values. Each notifies only when its value changes: texts, booleans and times
  // by value, the combination by modifiers and key, the excluded list element by element
  // over all three fields.
  QProperty<Shortcut> shortcut;
  QProperty<QString> shortcutNote;
  QProperty<bool> pasteDirect{false};
  QProperty<bool> pasteAllowed{false};
  QProperty<bool> pasteCopiesOnly{false};
  QProperty<QString> shortcutCommand;  // non-empty: the shortcut is bound in the desktop
  QProperty<bool> openAtLogin{false};
  QProperty<QString> loginNote;
  QProperty<QString> maxItems{QStringLiteral("500")};
  QProperty<QString> expireDays{QStringLiteral("0")};
  QProperty<QString> forgetMinutes{QStringLiteral("10")};
  QProperty<QList<ExcludedApp>> excluded;
  QProperty<bool> clearArmed{false};
  QProperty<bool> notify{false};
  QProperty<QString> language{QStringLiteral("en")};
  QProperty<std::optional<bool>> updatesEnabled;  // absent until the service has answered
  QProperty<bool> updatesAuto{false};
  QProperty<QDateTime> updatesLast;  // invalid: never checked
  QProperty<bool> notifyOK{false};
  QProperty<bool> notifyBusy{false};
  QProperty<bool> notifyDenied{false};
  // Sync with other computers (prefssync.cpp).
  QProperty<bool> syncAvailable{false};  // this build and application can sync
  QProperty<bool> syncEnabled{false};
  QProperty<QString> syncFolder;
  QProperty<bool> syncFolderMissing{false};
  QProperty<prefsSync> sync;

  // Bound to the application at construction and only ever called through these fields.
  std::function<bool()> openAtLoginNow;
  std::function<Error(bool)> setOpenAtLogin;
  // "en", "es", or empty for the system's language.
  std::function<void(const QString&)> setLocale;
  // Runs fn on the UI thread after delay; the clear button's disarm timer. Tests replace
  // it to fire the timers themselves.
  std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)> later;

  // The page opens: every value from the saved settings and the system.
  void refresh();

  // The shortcut recorder starts (true) or ends (false) a recording; at the end it has
  // already written what it captured into shortcut.
  void recording(bool started);
  // Registers text as the global shortcut and saves it; when that fails, says so and
  // registers previous again.
  void useShortcut(const QString& text, const QString& previous);
  void restoreShortcut();

  // Change handlers, called after the control has written its value.
  void placementChanged();
  void languageChanged();
  void pasteChanged();
  void maxItemsChanged();
  void expireChanged();
  void forgetChanged();
  void openAtLoginChanged();
  void notifyChanged();
  void updatesAutoChanged();

  // Sends the test notification unless one is on its way; done (if any) gets whether it
  // was shown.
  void tryNotify(std::function<void(bool)> done = {});
  // Copies the update service's state into updatesAuto and updatesLast.
  void readUpdates();
  void removeExcluded(const ExcludedApp& app);
  // Sync: the switch changed; choosing the folder; a passphrase typed for it (empty: none);
  // the application's news of the service, copied into sync.
  void syncChanged();
  void chooseSyncFolder();
  void useSyncPassphrase(const QString& passphrase);
  void readSync();
  // First click arms the button; a second click within kDisarm clears the history and
  // closes the page.
  void clear();
  void done();
  void quit();

private:
  void save(const std::function<void(Settings&)>& change);
  // The sync values from the saved settings and the application; part of refresh.
  void refreshSync(const Settings& s);
};

// Option labels of the select lists, in the current language.
QString expireName(const QString& option);
// "1 minute", "1 hour", "Never" for 0.
QString forgetName(const QString& option);
QString placementName(const QString& option);
QString languageName(const QString& option);
QString keepName(const QString& option);

// The text of a shortcut as the tray and the notes show it ("Ctrl+Shift+K"); the text
// itself when it is not a shortcut.
QString shortcutDisplay(const QString& text);

// Plain decimal digits; anything else counts as 0.
qint64 parseDecimal(const QString& text);
