#pragma once
// Everything the update service is made with: the build's values, where this copy lives,
// and the limits and clock that tests shorten.

#include "app/updates/buildvalues.h"
#include "app/updates/httpsfetch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace updates {

using namespace std::chrono_literals;

struct Options {
  BuildValues build;
  QString version;        // this copy's version
  QString program;        // the executable an update replaces
  QString dataDir;        // holds "updates.json" and the download
  QStringList arguments;  // this process's command line: the first start after an update is marked there
  QString instanceLock;   // the single-instance lock file, whose holder is the running instance
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
  std::chrono::milliseconds interval = 24h;
  // The longest the schedule sleeps before looking at the clock again, so that a
  // suspended machine or a changed clock does not postpone a check by a day.
  std::chrono::milliseconds recheck = 1h;
  FetchLimits manifestLimits{64 * 1024, 30s, 30s};
  FetchLimits downloadLimits{512LL * 1024 * 1024, 2h, 60s};
  std::chrono::milliseconds trialWait = 30s;
};

}  // namespace updates
