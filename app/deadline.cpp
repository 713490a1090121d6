#include "deadline.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace app {

namespace {

// Less than this in a whole period is a thread that waits, not one that
// works slowly: a blocked open() or read() runs for no time at all, but
// each look at it, with its signal, takes a little.
constexpr long long runningNs = 10'000'000;

// What the handler reads. A signal handler can only write what is ready, so
// the line is copied here before the alarm is set, and the alarm is off
// while any of it changes.
struct Watch {
    volatile sig_atomic_t active = 0;
    char line[512];
    std::size_t lineLength = 0;
    unsigned seconds = 0;
    clockid_t mainThread{};
    long long ranNs = 0; // the main thread's CPU time at the last look
};
Watch watch;
Deadline* innermost = nullptr;

long long mainThreadNs()
{
    timespec now{};
    clock_gettime(watch.mainThread, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void onAlarm(int)
{
    // An alarm that a look on another thread set again as the deadline
    // ended.
    if (!watch.active)
        return;
    const long long ran = mainThreadNs();
    if (ran - watch.ranNs >= runningNs) {
        watch.ranNs = ran;
        alarm(watch.seconds);
        return;
    }
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, watch.line, watch.lineLength);
    _exit(1);
}

void watchFor(const std::string& line, unsigned seconds)
{
    watch.lineLength = std::min(line.size(), sizeof watch.line);
    std::memcpy(watch.line, line.data(), watch.lineLength);
    watch.seconds = seconds;
    watch.ranNs = mainThreadNs();
    watch.active = 1;
    alarm(seconds);
}

void stopWatching()
{
    watch.active = 0;
    alarm(0);
}

} // namespace

Deadline::Deadline(const std::string& line, unsigned seconds)
    : m_outer(innermost), m_line(line + '\n'), m_seconds(seconds)
{
    if (m_outer) {
        stopWatching();
    } else {
        pthread_getcpuclockid(pthread_self(), &watch.mainThread);
        struct sigaction action {};
        action.sa_handler = onAlarm;
        // A look that finds the thread running lets the call it interrupted
        // go on.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
    }
    innermost = this;
    watchFor(m_line, m_seconds);
}

Deadline startDeadline(const char* programName)
{
    constexpr unsigned seconds = 10;
    return Deadline(std::string(programName) + ": the start has not moved for " + std::to_string(seconds)
                        + " s (a file that never ends, or a display that stopped answering)",
                    seconds);
}

Deadline::~Deadline()
{
    end();
}

void Deadline::end()
{
    if (m_ended)
        return;
    m_ended = true;
    stopWatching();
    innermost = m_outer;
    if (m_outer)
        watchFor(m_outer->m_line, m_outer->m_seconds);
    // The handler stays: nothing else in the program sets an alarm, and it
    // lets one that came too late pass.
}

} // namespace app
