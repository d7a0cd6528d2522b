// Vellumbox: start-up, the event loop and the quit path.

#include "app/application.h"
#include "app/capture/shellicon.h"
#include "app/capture/sourceapp.h"
#include "app/desktop/tray.h"
#include "app/notify/systemnotifier.h"
#include "app/startup/allocator.h"
#include "app/startup/datafolder.h"
#include "app/startup/displaychoice.h"
#include "app/startup/exitsave.h"
#include "app/startup/signals.h"
#include "app/startup/singleinstance.h"
#include "app/trace.h"
#include "app/updates/buildvalues.h"
#include "app/updates/pluginupdater.h"
#include "app/updates/trial.h"
#include "app/updates/updateplugin.h"
#include "app/version.h"
#include "core/historyread.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/store.h"
#include "locales/locales.h"
#include "system/system.h"

#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

[[noreturn]] void stop(const QString& message) {
  vlog::line(message);
  std::exit(1);
}

// The arguments as the toolkit reads them, before it is started (a hand-over carries them).
QStringList commandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

// Everything that uses the single-instance lock, the history and the settings, from
// listening for later launches to the end of the event loop. trial is set when an update
// was installed meanwhile; restart when this start put the previous version back and that
// one is to run instead.
int runInstance(std::optional<updates::Trial>& trial, bool& restart, HistoryReadAhead& history,
                SingleInstance& instance) {
  if (!instance.listen()) stop(instance.error());
  // The first look-up of a copy's source opens a display connection of its own, asks the
  // server for its atoms and indexes the desktop entries (~15 ms on a full desktop, more
  // on a busy machine): done now on a pool thread, while the history is still being read,
  // so that the first clipboard change finds them ready.
  QThreadPool::globalInstance()->start([] {
    frontmostApp();
    sys::fileDescription(std::string());
  });

  const Result<QString> folder = dataFolder();
  if (!folder.ok()) stop(folder.error().message());
  const QDir dataDir(folder.value());

  // An update's first start that its installer stopped watching is decided before anything
  // else: this may be the version to put back.
  const QString program = QCoreApplication::applicationFilePath();
  const QString statePath = dataDir.filePath(QString::fromUtf16(updates::kStateFile));
  const bool firstStart =
      QCoreApplication::arguments().contains(QString::fromUtf16(updates::kAfterUpdateFlag));
  if (updates::finishUnwatchedTrial(program, statePath, appVersion(), firstStart) ==
      updates::Unwatched::PutBack) {
    restart = true;
    return 0;
  }

  Result<StorePtr> opened = Store::OpenStore(dataDir.filePath(QStringLiteral("history")), &history);
  if (!opened.ok()) stop(opened.error().message());
  StorePtr store = std::move(opened).value();
  saveStoreAtExit(store);

  SettingsStorePtr settings = SettingsStore::OpenSettings(dataDir.filePath(QStringLiteral("settings.json")));
  const Settings current = settings->Get();
  store->SetLimit(current.MaxItems);
  store->SetExpireDays(current.ExpireDays);
  store->SetSecretLifetime(current.ForgetSecretsMinutes * 60);
  // The history may still be decoding: what follows its load (orphan cleaning, the prune
  // for the limit and expiry) is file work, so it happens here rather than inside the
  // panel's first search on the UI thread.
  QThreadPool::globalInstance()->start([store] { store->Len(); });

  if (const Error error = locales::init()) stop(error.message());
  locales::catalog().setLanguage(current.Language);

  updates::Options updateOptions;
  updateOptions.build = updates::buildValues();
  updateOptions.version = appVersion();
  updateOptions.program = program;
  updateOptions.dataDir = dataDir.path();
  updateOptions.arguments = QCoreApplication::arguments();
  updateOptions.instanceLock = instance.lockPath();
  Result<std::unique_ptr<updates::UpdatePlugin>> registered = updates::UpdatePlugin::Register(updateOptions);
  if (!registered.ok()) stop(registered.error().message());
  const std::unique_ptr<updates::UpdatePlugin> updatePlugin = std::move(registered).value();
  pluginUpdater updater(*updatePlugin);

  // The notifier's fallback is the tray's balloon, which exists only once the application does.
  Application* application = nullptr;
  systemNotifier notes([&application] { return application ? application->tray().icon() : nullptr; });
  auto decorator =
      std::make_shared<SourceDecorator>(QDir(store->dir()).filePath(QStringLiteral("icons")), &shellIconPng);
  appWiring wiring;
  wiring.frontmostApp = &frontmostApp;
  wiring.decorate = [decorator](const SourceApp& source) { return decorator->decorate(source); };
  wiring.clipboardExcluded = &sys::clipboardExcluded;
  wiring.note = &notes;
  wiring.updates = &updater;
  Application app(store, settings, std::move(wiring));
  application = &app;
  QObject::connect(&notes, &systemNotifier::clicked, &app, [&app] { app.notificationClicked(); });

  QObject::connect(&instance, &SingleInstance::secondInstance, &app, [&app] {
    qCDebug(lcTrace, "vellumbox: second launch: show the panel");
    app.showPanel();
  });
  // An installed update restarts the program through the ordinary quit.
  QObject::connect(updatePlugin.get(), &updates::UpdatePlugin::restartRequested, &app,
                   [&app] { app.quit(); });
  if (!installQuitSignals([&app] { app.quit(); }))
    vlog::line(QStringLiteral("vellumbox: signals: cannot install the quit handlers"));

  QMetaObject::invokeMethod(&app, &Application::ready, Qt::QueuedConnection);
  const int status = QCoreApplication::exec();
  qCDebug(lcTrace, "vellumbox: event loop ended");
  app.finish();
  qCDebug(lcTrace, "vellumbox: history closed");
  if (status != 0) stop(QStringLiteral("event loop ended with status %1").arg(status));
  trial = updatePlugin->pendingTrial();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tuneAllocator();
  vlog::installQtHandler();
  // The program takes no options. A start from the login entry carries
  // "--opened-at-login", which changes nothing, and the first start after an update
  // "--after-update" (updates/trial.h); the toolkit leaves unknown arguments alone.
  QCoreApplication::setApplicationName(QStringLiteral("Vellumbox"));
  // A later launch only hands its command line over: whether one runs is decided first,
  // before the history, the fonts or the display are touched (the hand-over needs no
  // application object; the instance listens once the toolkit's event loop exists).
  auto instance = std::make_unique<SingleInstance>(instanceFolders());
  switch (instance->acquire(commandLine(argc, argv), QDir::currentPath(), SingleInstance::Listen::Later)) {
    case SingleInstance::Outcome::HandedOver:
      return 0;
    case SingleInstance::Outcome::Failed:
      stop(instance->error());
    case SingleInstance::Outcome::Primary:
      break;
  }
  // The history is read while the toolkit starts; the store takes it unless another
  // process has saved meanwhile.
  HistoryReadAhead history(historyIndexPath());
  applyDisplayChoice();
  QApplication qapp(argc, argv);
  // The settings page shows it, and so do the toolkit's own dialogs.
  QCoreApplication::setApplicationVersion(appVersion());
  // The installed "vellumbox.desktop": desktops take the icon and name for notifications,
  // the tray and window lists from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("vellumbox"));
  // Closing the last window (the panel hides itself) never ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  std::optional<updates::Trial> trial;
  bool restart = false;
  const int status = runInstance(trial, restart, history, *instance);
  instance.reset();
  // The lock, the history and the service are released: the new version can start.
  if (trial) return updates::runTrial(*trial);
  if (restart && !updates::startProgram(QCoreApplication::applicationFilePath())) {
    vlog::line(QStringLiteral("vellumbox: update: the version put back could not be started"));
    return 1;
  }
  return status;
}
