// "updates.json" as the update service reads it at start: any bytes in the file give a
// state, the defaults where they make no sense, with an error for a damaged file.

#include "app/updates/updatestate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // In memory where there is such a folder: a truncated file on a disk is flushed at close.
  static const QString path =
      QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
          .filePath(QStringLiteral("fuzz_updatestate.%1.json").arg(QCoreApplication::applicationPid()));
  static const struct Cleanup {
    ~Cleanup() { QFile::remove(path); }
  } cleanup;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(reinterpret_cast<const char*>(data), qint64(size));
  file.close();
  Error error;
  const updates::UpdateState state = updates::readState(path, &error);
  // A file that is not an object of state is refused whole.
  if (error && (!state.automaticChecks || state.lastCheck.isValid() || !state.trialState.isEmpty()))
    std::abort();
  return 0;
}
