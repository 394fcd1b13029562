/*
 * Prints timing lines to standard error while the CORVANE_TRACE variable is set. start fixes the
 * clock and the switch. now() measures from the moment start ran. line prefixes each message with
 * that time. watchEventLoop adds a timer on the application that measures how late each of its
 * ticks arrives.
 */
#include "trace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace corvane::trace {

namespace {
QElapsedTimer g_clock;
bool g_enabled = false;
constexpr int kTickMs = 20;
constexpr int kPauseReportMs = 100;
}  // namespace

void start() {
    g_clock.start();
    g_enabled = !qEnvironmentVariableIsEmpty("CORVANE_TRACE");
    // Printed after the switch is read, so this first line appears only when tracing is on.
    line("started at %lld ms since the epoch", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
}

bool enabled() { return g_enabled; }

// Gives 0 until start() has run the clock.
double now() { return g_clock.isValid() ? double(g_clock.nsecsElapsed()) / 1e6 : 0.0; }

void line(const char *format, ...) {
    if (!g_enabled) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf truncates longer messages to 511 characters and always ends them with a
    // terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "corvane trace: %9.1f %s\n", now(), text);
}

void watchEventLoop() {
    if (!g_enabled || !QCoreApplication::instance()) return;
    // Parented to the application instance, so the timer lives until the application is destroyed.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(kTickMs);
    // Holds the time of the previous tick across calls of the lambda.
    auto last = std::make_shared<double>(now());
    QObject::connect(timer, &QTimer::timeout, timer, [last] {
        const double at = now();
        // Lateness beyond the 20 ms interval. For example, ticks at 1000 and 1150 give a pause of
        // 1150 - 1000 - 20 = 130. That is over 100, so the line reports 130 ms starting from 1020.
        const double pause = at - *last - kTickMs;
        if (pause > kPauseReportMs) line("event loop paused %.0f ms (from %.1f)", pause, *last + kTickMs);
        *last = at;
    });
    timer->start();
}

}  // namespace corvane::trace
