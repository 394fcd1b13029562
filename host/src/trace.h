#pragma once
// Timing lines for profiling start-up and the work the GUI thread does: with the
// environment variable CORVANE_TRACE set, each line goes to standard error as
// "corvane trace: <ms since the host started> <what happened>". Off (the default),
// every call returns at once. Call from the GUI thread only.
#include <QElapsedTimer>

namespace corvane::trace {

// Starts the clock (the first call in `run`) and reads CORVANE_TRACE.
void start();
bool enabled();
// printf-style; nothing happens when tracing is off.
void line(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Milliseconds since start(), with a fraction.
double now();
// While tracing, reports every pause of the GUI thread's event loop over 100 ms.
void watchEventLoop();

}  // namespace corvane::trace
