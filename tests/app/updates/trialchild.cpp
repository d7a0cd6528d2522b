// Stands in for a newly installed build in the first-start tests, the same file serving as
// the previous build too. Started with the first-start flag it leaves TRIAL_STARTED and
// does what TRIAL_MODE says: "ready" reports that it started (as the program's service
// does, in the state file) and stays up a moment, "exit" ends at once with status 3,
// "exit0" with status 0, "crash" crashes, "hang" never reports (until TRIAL_STOP appears),
// and "handover" and "handover-hang" start a second copy of itself that takes the
// single-instance lock (TRIAL_INSTANCE_LOCK), as a launch by the user would, and hand over
// to it by ending with status 0; that copy reports after a moment, or, for
// "handover-hang", never. Started without a flag, it is the previous build back: it leaves
// TRIAL_MARK.

#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QtGlobal>

namespace {

bool touch(const char* variable) {
  QFile mark(qEnvironmentVariable(variable));
  return mark.open(QIODevice::WriteOnly);
}

bool reportReady() {
  QSaveFile state(qEnvironmentVariable("TRIAL_STATE"));
  if (!state.open(QIODevice::WriteOnly)) return false;
  state.write(R"({"trial": {"version": "2.0.0", "previous": "1.0.0", "state": "ready"}})");
  return state.commit();
}

// Until the test says stop, or for seconds at most.
void stayUp(int seconds) {
  const QDeadlineTimer deadline(seconds * 1000);
  while (!deadline.hasExpired() && !QFile::exists(qEnvironmentVariable("TRIAL_STOP"))) QThread::msleep(50);
}

}  // namespace

int main(int argc, char** argv) {
  const QString mode = qEnvironmentVariable("TRIAL_MODE");
  if (argc > 1 && qstrcmp(argv[1], "--instance") == 0) {
    QLockFile lock(qEnvironmentVariable("TRIAL_INSTANCE_LOCK"));
    if (!lock.tryLock(0)) return 1;
    if (mode == u"handover") {
      QThread::msleep(300);
      if (!reportReady()) return 1;
    }
    stayUp(10);
    return 0;
  }
  const bool afterUpdate = argc > 1 && qstrcmp(argv[1], "--after-update") == 0;
  if (!afterUpdate) return touch("TRIAL_MARK") ? 0 : 1;
  touch("TRIAL_STARTED");
  if (mode == u"ready") {
    if (!reportReady()) return 1;
    QThread::sleep(2);
    return 0;
  }
  if (mode == u"exit") return 3;
  if (mode == u"exit0") return 0;
  if (mode == u"crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (mode.startsWith(u"handover")) {
    if (!QProcess::startDetached(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--instance")})) return 1;
    QLockFile lock(qEnvironmentVariable("TRIAL_INSTANCE_LOCK"));
    const QDeadlineTimer deadline(5000);
    qint64 holder = 0;
    while (!deadline.hasExpired() && !(lock.getLockInfo(&holder, nullptr, nullptr) && holder > 0))
      QThread::msleep(20);
    return 0;
  }
  stayUp(30);
  return 0;
}
