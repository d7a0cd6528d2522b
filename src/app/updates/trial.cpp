#include "app/updates/trial.h"

#include "app/updates/folderlock.h"
#include "app/updates/install.h"
#include "app/updates/programfiles.h"
#include "app/updates/updatestate.h"
#include "core/log.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QProcess>
#include <QThread>

namespace updates {

namespace {

constexpr int kPollMs = 100;
constexpr int kStopMs = 5000;

void logLine(const QString& text) {
  vlog::line(QStringLiteral("vellumbox: update: %1").arg(text));
}

bool reportedReady(const Trial& trial) {
  const UpdateState state = readState(trial.statePath);
  return state.trialVersion == trial.version && state.trialState == u"ready";
}

// The instance that holds the single-instance lock, when it runs the program's file now.
bool instanceRunsProgram(const Trial& trial, qint64 except) {
  if (trial.instanceLock.isEmpty()) return false;
  qint64 holder = 0;
  QLockFile lock(trial.instanceLock);
  if (!lock.getLockInfo(&holder, nullptr, nullptr) || holder == except) return false;
  return runsFrom(holder, trial.program);
}

// Started attached, so that its end can be seen, and never deleted once it runs: deleting
// a QProcess stops its program, which must outlive this process.
QProcess* startAttached(const QString& program, const QStringList& arguments) {
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setInputChannelMode(QProcess::ForwardedInputChannel);
  process->start();
  return process;
}

void recordRollBack(const QString& statePath, const QString& version) {
  StateFile state(statePath);
  state.change([&version](UpdateState& s) {
    s.trialVersion.clear();
    s.trialPrevious.clear();
    s.trialState.clear();
    s.rolledBack = version;
  });
}

}  // namespace

int runTrial(const Trial& trial) {
  QProcess* next = startAttached(trial.program, {QString::fromUtf16(kAfterUpdateFlag)});
  QString failure;
  if (!next->waitForStarted(int(trial.wait.count()))) {
    failure = QStringLiteral("could not be started: %1").arg(next->errorString());
  } else {
    const qint64 nextPid = next->processId();
    const QDeadlineTimer deadline(trial.wait);
    bool handedOver = false;
    for (;;) {
      if (reportedReady(trial)) return 0;
      if (handedOver) {
        QThread::msleep(kPollMs);
      } else if (next->waitForFinished(kPollMs)) {
        if (reportedReady(trial)) return 0;
        if (next->exitStatus() == QProcess::CrashExit) {
          failure = QStringLiteral("crashed");
          break;
        }
        // Status 0 before it reported: it handed over to an instance started meanwhile,
        // if one runs the new file; that one reports in its place.
        if (next->exitCode() != 0 || !instanceRunsProgram(trial, nextPid)) {
          failure = QStringLiteral("ended with status %1").arg(next->exitCode());
          break;
        }
        handedOver = true;
      }
      if (deadline.hasExpired()) {
        failure = QStringLiteral("did not start within %1 s").arg(trial.wait.count() / 1000.0);
        if (!handedOver) {
          next->kill();
          next->waitForFinished(kStopMs);
        }
        break;
      }
    }
    if (instanceRunsProgram(trial, handedOver ? 0 : nextPid)) {
      logLine(QStringLiteral("version %1 %2, but an instance runs from it; a later start decides")
                  .arg(trial.version, failure));
      return 0;
    }
  }
  logLine(
      QStringLiteral("version %1 %2; putting back version %3").arg(trial.version, failure, trial.previous));
  if (Error e = putBack(trial.program)) {
    logLine(e.message());
    return 1;
  }
  recordRollBack(trial.statePath, trial.version);
  QProcess* previous = startAttached(trial.program, {});
  if (!previous->waitForStarted(kStopMs)) {
    logLine(QStringLiteral("version %1 could not be started again: %2")
                .arg(trial.previous, previous->errorString()));
    return 1;
  }
  return 0;
}

Unwatched finishUnwatchedTrial(const QString& program, const QString& statePath, const QString& version,
                               bool firstStart) {
  if (readState(statePath).trialState != u"trying") return Unwatched::None;
  // The first start itself is watched, or reports when it gets there.
  if (firstStart) return Unwatched::None;
  // Taken, so that no installer starts meanwhile; held, it means one is watching.
  const Result<std::shared_ptr<FolderLock>> lock = FolderLock::take(program);
  if (!lock.ok()) return Unwatched::None;
  const UpdateState state = readState(statePath);
  if (state.trialState != u"trying") return Unwatched::None;
  if (version == state.trialVersion) {
    logLine(QStringLiteral("version %1 never reported that it started, and its installer has ended; "
                           "putting back version %2")
                .arg(state.trialVersion, state.trialPrevious));
    if (Error e = putBack(program)) {
      // Nothing to go back to: this version stays.
      logLine(QStringLiteral("%1; keeping version %2").arg(e.message(), version));
      StateFile(statePath).change([](UpdateState& s) { s.trialState = QStringLiteral("ready"); });
      return Unwatched::Decided;
    }
    recordRollBack(statePath, state.trialVersion);
    return Unwatched::PutBack;
  }
  if (version == state.trialPrevious) {
    // Its installer was killed after putting this version back: the roll-back is what
    // remains to record.
    logLine(QStringLiteral("version %1 is back in place of version %2, and its installer has ended")
                .arg(version, state.trialVersion));
    recordRollBack(statePath, state.trialVersion);
    return Unwatched::Decided;
  }
  // Another build was put in place by hand: that trial is over.
  logLine(QStringLiteral("version %1 runs in place of version %2, which was on trial")
              .arg(version, state.trialVersion));
  StateFile(statePath).change([](UpdateState& s) {
    s.trialVersion.clear();
    s.trialPrevious.clear();
    s.trialState.clear();
  });
  return Unwatched::Decided;
}

bool startProgram(const QString& program) {
  return QProcess::startDetached(program, {});
}

}  // namespace updates
