#pragma once
// The application over a history and a settings file of its own in a test's folder, as
// main makes it, for tests of the application's parts.

#include "app/application.h"

#include <QDir>
#include <memory>

// App is Application or a test's subclass with the same constructor. Null when the store
// cannot be opened.
template <class App = Application>
std::unique_ptr<App> openTestApp(const QString& folder, appWiring wiring = {}) {
  const QDir dir(folder);
  Result<StorePtr> store = Store::OpenStore(dir.filePath(QStringLiteral("history")));
  if (!store.ok()) return nullptr;
  return std::make_unique<App>(store.value(),
                               SettingsStore::OpenSettings(dir.filePath(QStringLiteral("settings.json"))),
                               std::move(wiring));
}
