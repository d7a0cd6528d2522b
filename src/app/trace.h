#pragma once
// Off unless QT_LOGGING_RULES="vellumbox.trace.debug=true": lets the end-to-end tests and
// the benchmarks see in the log the moments they wait for (ready, each change of the
// history reaching the UI thread, a shortcut press, the tray menu opening).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)
