// Vellumbox: start-up, the event loop and the quit path.

#include "app/application.h"
#include "app/datafolder.h"
#include "app/notify/systemnotifier.h"
#include "app/shellicon.h"
#include "app/signals.h"
#include "app/singleinstance.h"
#include "app/sourceapp.h"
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

namespace {

[[noreturn]] void stop(const QString& message) {
  vlog::line(message);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  vlog::installQtHandler();
  // The program takes no options. A start from the login entry carries
  // "--opened-at-login", which changes nothing; the toolkit leaves unknown arguments alone.
  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Vellumbox"));
  // The installed "vellumbox.desktop": desktops take the icon and name for notifications,
  // the tray and window lists from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("vellumbox"));
  // Closing the last window (the panel hides itself) never ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance(runtimeFolder());
  switch (instance.acquire(QCoreApplication::arguments(), QDir::currentPath())) {
    case SingleInstance::Outcome::HandedOver:
      return 0;
    case SingleInstance::Outcome::Failed:
      stop(instance.error());
    case SingleInstance::Outcome::Primary:
      break;
  }

  const Result<QString> folder = dataFolder();
  if (!folder.ok()) stop(folder.error().message());
  const QDir dataDir(folder.value());

  Result<StorePtr> opened = Store::OpenStore(dataDir.filePath(QStringLiteral("history")));
  if (!opened.ok()) stop(opened.error().message());
  StorePtr store = std::move(opened).value();

  SettingsStorePtr settings = SettingsStore::OpenSettings(dataDir.filePath(QStringLiteral("settings.json")));
  const Settings current = settings->Get();
  store->SetLimit(current.MaxItems);
  store->SetExpireDays(current.ExpireDays);

  if (const Error error = locales::init()) stop(error.message());
  locales::catalog().setLanguage(current.Language);

  Application app(store, settings);
  systemNotifier notes([&app] { return app.tray.data(); });
  app.note = &notes;
  QObject::connect(&notes, &systemNotifier::clicked, &app, [&app] { app.notificationClicked(); });
  auto decorator =
      std::make_shared<SourceDecorator>(QDir(store->dir()).filePath(QStringLiteral("icons")), &shellIconPng);
  app.frontmostApp = &frontmostApp;
  app.decorate = [decorator](const SourceApp& source) { return decorator->decorate(source); };
  app.clipboardExcluded = &sys::clipboardExcluded;
  // The first look-up of an application's name indexes the desktop entries (~15 ms on a
  // full desktop): do it now on a pool thread, not inside the first clipboard change.
  QThreadPool::globalInstance()->start([] { sys::fileDescription(std::string()); });

  QObject::connect(&instance, &SingleInstance::secondInstance, &app, [&app] { app.showPanel(); });
  if (!installQuitSignals([&app] { app.quit(); }))
    vlog::line(QStringLiteral("vellumbox: signals: cannot install the quit handlers"));

  QMetaObject::invokeMethod(&app, &Application::ready, Qt::QueuedConnection);
  const int status = QCoreApplication::exec();
  app.finish();
  if (status != 0) stop(QStringLiteral("event loop ended with status %1").arg(status));
  return 0;
}
