#pragma once
// The first start of an installed update, watched by the process that installed it: after
// its event loop has ended and everything it held is released, it starts the new version
// with the first-start flag and waits for that version to report that it started. A
// version that ends first, or stays silent for the whole wait, is stopped; the previous
// program goes back in its place, the roll-back is recorded for the next start to report,
// and the previous program is started.

#include <QString>
#include <chrono>

namespace updates {

// The command-line flag of the first start after an update.
inline constexpr char16_t kAfterUpdateFlag[] = u"--after-update";

struct Trial {
  QString program;    // now the new version; its previous version is beside it
  QString statePath;  // "updates.json"
  QString version;    // the new version
  QString previous;   // the version it replaced
  std::chrono::milliseconds wait{30000};
};

// Returns the status this process ends with.
int runTrial(const Trial& trial);

}  // namespace updates
