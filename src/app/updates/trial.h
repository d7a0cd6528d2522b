#pragma once
// The first start of an installed update, watched by the process that installed it: after
// its event loop has ended and everything it held is released, it starts the new version
// with the first-start flag and waits for that version to report that it started. A
// version that ends first, or stays silent for the whole wait, is stopped; the previous
// program goes back in its place, the roll-back is recorded for the next start to report,
// and the previous program is started.
//
// A launch by the user meanwhile may become the instance, and the new version then hands
// over to it and ends with status 0: that is no failure while an instance runs from the new
// file, and the trial waits on for it to report. Whatever happens, the file a running
// instance was started from is never replaced: the decision is then left to a later start
// (finishUnwatchedTrial), as it is when the watching process itself is killed.

#include <QString>
#include <chrono>
#include <memory>

namespace updates {

class FolderLock;

// The command-line flag of the first start after an update.
inline constexpr char16_t kAfterUpdateFlag[] = u"--after-update";

struct Trial {
  QString program;    // now the new version; its previous version is beside it
  QString statePath;  // "updates.json"
  QString version;    // the new version
  QString previous;   // the version it replaced
  std::chrono::milliseconds wait{30000};
  QString instanceLock;  // the single-instance lock file: its holder is the running instance
  // The installation folder's lock, held to the end: while it is held, a start knows that
  // a first start is being watched.
  std::shared_ptr<FolderLock> lock;
};

// Returns the status this process ends with.
int runTrial(const Trial& trial);

// At start, once this process is the instance: a first start still "trying" in the state
// file that nothing watches any more (the installing process was killed) is decided here,
// with a log line. PutBack: this process is the version that never reported that it
// started; the previous one is back under the program's name, and this process should
// end and start it.
enum class Unwatched { None, Decided, PutBack };
Unwatched finishUnwatchedTrial(const QString& program, const QString& statePath, const QString& version,
                               bool firstStart);

// Starts program on its own, outliving this process.
bool startProgram(const QString& program);

}  // namespace updates
