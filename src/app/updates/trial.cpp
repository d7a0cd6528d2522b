#include "app/updates/trial.h"

#include "app/updates/install.h"
#include "app/updates/updatestate.h"
#include "core/log.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace updates {

namespace {

constexpr int kPollMs = 100;
constexpr int kStopMs = 5000;

bool reportedReady(const Trial& trial) {
  const UpdateState state = readState(trial.statePath);
  return state.trialVersion == trial.version && state.trialState == u"ready";
}

// Started attached, so that its end can be seen, and never deleted once it runs: deleting
// a QProcess stops its program, which must outlive this process.
QProcess* startProgram(const QString& program, const QStringList& arguments) {
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setInputChannelMode(QProcess::ForwardedInputChannel);
  process->start();
  return process;
}

}  // namespace

int runTrial(const Trial& trial) {
  QProcess* next = startProgram(trial.program, {QString::fromUtf16(kAfterUpdateFlag)});
  QString failure;
  if (!next->waitForStarted(int(trial.wait.count()))) {
    failure = QStringLiteral("could not be started: %1").arg(next->errorString());
  } else {
    const QDeadlineTimer deadline(trial.wait);
    for (;;) {
      if (reportedReady(trial)) return 0;
      if (next->waitForFinished(kPollMs)) {
        if (reportedReady(trial)) return 0;
        failure = next->exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("crashed")
                      : QStringLiteral("ended with status %1").arg(next->exitCode());
        break;
      }
      if (deadline.hasExpired()) {
        failure = QStringLiteral("did not start within %1 s").arg(trial.wait.count() / 1000.0);
        next->kill();
        next->waitForFinished(kStopMs);
        break;
      }
    }
  }
  vlog::line(QStringLiteral("vellumbox: update: version %1 %2; putting back version %3")
                 .arg(trial.version, failure, trial.previous));
  if (Error e = putBack(trial.program)) {
    vlog::line(QStringLiteral("vellumbox: update: %1").arg(e.message()));
    return 1;
  }
  StateFile state(trial.statePath);
  state.change([&trial](UpdateState& s) {
    s.trialVersion.clear();
    s.trialPrevious.clear();
    s.trialState.clear();
    s.rolledBack = trial.version;
  });
  QProcess* previous = startProgram(trial.program, {});
  if (!previous->waitForStarted(kStopMs)) {
    vlog::line(QStringLiteral("vellumbox: update: version %1 could not be started again: %2")
                   .arg(trial.previous, previous->errorString()));
    return 1;
  }
  return 0;
}

}  // namespace updates
