// Stands in for a newly installed build in the first-start tests, the same file serving as
// the previous build too. Started with the first-start flag it does what TRIAL_MODE says:
// "ready" reports that it started (as the program's service does, in the state file) and
// stays up a moment, "exit" ends at once with status 3, "crash" crashes, "hang" never
// reports. Started without it, it is the previous build back: it leaves TRIAL_MARK.

#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QtGlobal>

int main(int argc, char** argv) {
  const bool afterUpdate = argc > 1 && qstrcmp(argv[1], "--after-update") == 0;
  if (!afterUpdate) {
    QFile mark(qEnvironmentVariable("TRIAL_MARK"));
    return mark.open(QIODevice::WriteOnly) ? 0 : 1;
  }
  const QString mode = qEnvironmentVariable("TRIAL_MODE");
  if (mode == u"ready") {
    QSaveFile state(qEnvironmentVariable("TRIAL_STATE"));
    if (!state.open(QIODevice::WriteOnly)) return 1;
    state.write(R"({"trial": {"version": "2.0.0", "previous": "1.0.0", "state": "ready"}})");
    if (!state.commit()) return 1;
    QThread::sleep(2);
    return 0;
  }
  if (mode == u"exit") return 3;
  if (mode == u"crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  QThread::sleep(30);
  return 0;
}
