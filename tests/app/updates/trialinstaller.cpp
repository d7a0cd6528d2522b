// The process that installed an update, watching its first start, for the test that kills
// it meanwhile: trialinstaller PROGRAM STATE INSTANCE_LOCK. It holds the installation
// folder's lock as the installer does, and watches version 2.0.0 in place of 1.0.0.

#include "app/updates/folderlock.h"
#include "app/updates/trial.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) return 2;
  Result<std::shared_ptr<updates::FolderLock>> lock = updates::FolderLock::take(args[1]);
  if (!lock.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(lock.error().message()));
    return 1;
  }
  return updates::runTrial({args[1], args[2], QStringLiteral("2.0.0"), QStringLiteral("1.0.0"),
                            std::chrono::seconds(60), args[3], std::move(lock).value()});
}
