#pragma once
// The trace log (off unless QT_LOGGING_RULES="vellumbox.trace.debug=true"), through which
// the end-to-end tests and the benchmarks see what the program did and when.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)
