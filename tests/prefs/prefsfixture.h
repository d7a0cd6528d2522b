#pragma once
// A settings page state over a real history folder and a real "settings.json" in a
// temporary folder, with a recording fake of the application around it.

#include "core/settings.h"
#include "core/store.h"
#include "locales/locales.h"
#include "ui/prefs/prefshost.h"
#include "ui/prefs/prefsstate.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <deque>
#include <memory>

// Records what the page asks of the application. Registrations of a text in refused
// fail as another program's would.
class FakeHost : public prefsHost {
public:
  QStringList calls;    // in order: "register Ctrl+Alt+V", "tray", "placement left", ...
  QStringList refused;  // shortcut texts (normal form) that cannot be registered
  QString registered;   // the shortcut registered now
  bool loginOn = false;
  QString loginError;  // non-empty: changing open at login fails with it
  bool supported = true;
  bool copiesOnly = false;   // a Wayland session where nothing types into the windows
  QString command;           // the command the desktop binds the shortcut to, if it must
  // The test notification's outcome: "" shown, "refused", or another error's message.
  QString notifyOutcome;
  // When set, the test notification waits for a release before it answers.
  QSemaphore* notifyGate = nullptr;
  std::atomic<int> notificationsShown{0};
  bool settingsPage = true;  // the system has a page of notification settings
  bool updates = false;
  bool updatesAuto = true;
  QDateTime updatesLast;
  bool syncable = false;  // the application can sync
  prefsSync syncState;    // what the service and its flow say
  QString chosenFolder;   // the folder chooser's answer; empty: the user cancels
  QList<QByteArray> passphrases;  // typed in the page, in order

  Error registerShortcut(const QString& text) override {
    calls << QStringLiteral("register ") + text;
    registered.clear();
    if (text.isEmpty()) return {};
    const Result<Shortcut> parsed = parseShortcut(text);
    if (!parsed.ok()) return parsed.error();
    if (refused.contains(parsed.value().normalForm()))
      return Error(QStringLiteral("the combination is taken"));
    registered = text;
    return {};
  }
  void updateTrayMenu() override { calls << QStringLiteral("tray"); }
  void setPlacement(const QString& placement) override { calls << QStringLiteral("placement ") + placement; }
  bool opensAtLogin() const override { return loginOn; }
  Error setOpenAtLogin(bool on) override {
    calls << QStringLiteral("login %1").arg(on);
    if (!loginError.isEmpty()) return Error(loginError);
    loginOn = on;
    return {};
  }
  bool notificationsSupported() override { return supported; }
  bool pasteCopiesOnly() override { return copiesOnly; }
  QString shortcutCommand() override { return command; }
  Error showTestNotification() override {
    if (notifyGate) notifyGate->acquire();
    ++notificationsShown;
    if (notifyOutcome.isEmpty()) return {};
    return Error(notifyOutcome == u"refused" ? QStringLiteral("notifications are not allowed")
                                             : notifyOutcome);
  }
  bool notificationsRefused(const Error& error) override {
    return error.message() == u"notifications are not allowed";
  }
  void openNotificationSettings() override { calls << QStringLiteral("notification settings"); }
  bool hasNotificationSettings() override { return settingsPage; }
  bool hasUpdates() override { return updates; }
  bool updatesAutomatic() override { return updatesAuto; }
  QDateTime updatesLastCheck() override { return updatesLast; }
  void setUpdatesAutomatic(bool on) override {
    calls << QStringLiteral("updates auto %1").arg(on);
    updatesAuto = on;
  }
  void checkForUpdates() override { calls << QStringLiteral("check updates"); }
  bool hasSync() override { return syncable; }
  prefsSync syncNow() override { return syncState; }
  void syncSettingsChanged() override { calls << QStringLiteral("sync settings"); }
  void useSyncPassphrase(const QByteArray& passphrase) override { passphrases << passphrase; }
  void chooseSyncFolder(const QString& current, std::function<void(const QString&)> chosen) override {
    calls << QStringLiteral("choose folder ") + current;
    if (!chosenFolder.isEmpty()) chosen(chosenFolder);
  }
  void quit() override { calls << QStringLiteral("quit"); }
};

// The panel's values the page uses, as the panel holds them: the layout follows the
// placement.
struct FakePanel {
  FakePanel() {
    vertical.setBinding([this] { return placement.value() != u"bottom"; });
  }
  QProperty<QString> placement{QStringLiteral("right")};
  QProperty<bool> settingsOpen{false};
  QProperty<bool> vertical;
  QProperty<Timestamp> now{Timestamp::now()};
  QProperty<bool> dark{false};
  prefsPanelValues values() { return {&placement, &settingsOpen, &vertical, &now, &dark}; }
};

class PrefsFixture {
public:
  // settingsJson: the file's contents before the state is made; null for no file.
  explicit PrefsFixture(const QByteArray& settingsJson = QByteArray()) {
    if (!settingsJson.isNull()) writeFile(settingsPath(), settingsJson);
    settings = SettingsStore::OpenSettings(settingsPath());
    Result<StorePtr> opened = Store::OpenStore(dir.filePath(QStringLiteral("history")));
    if (!opened.ok()) qFatal("OpenStore: %s", qPrintable(opened.error().message()));
    store = opened.value();
    state = std::make_unique<prefsState>(store, settings, &host, panel.values());
    // The disarm timers wait here until a test fires them.
    state->later = [this](std::chrono::milliseconds, std::function<void()> fn) {
      timers.push_back(std::move(fn));
    };
    host.registered = settings->Get().Shortcut;
  }
  ~PrefsFixture() {
    // A test notification still on its way must not outlive the host.
    if (state) QTRY_VERIFY(!state->notifyBusy.value());
  }

  QString settingsPath() const { return dir.filePath(QStringLiteral("settings.json")); }
  QByteArray settingsBytes() const {
    QFile f(settingsPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(data);
  }
  // Fires the oldest pending disarm timer.
  void fireTimer() {
    QVERIFY(!timers.empty());
    auto fn = std::move(timers.front());
    timers.pop_front();
    fn();
  }

  QTemporaryDir dir;
  FakeHost host;
  FakePanel panel;
  SettingsStorePtr settings;
  StorePtr store;
  std::unique_ptr<prefsState> state;
  std::deque<std::function<void()>> timers;
};
