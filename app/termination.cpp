#include "termination.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::array<int, 3> endingSignals = {SIGTERM, SIGHUP, SIGINT};

// What the handler does, on whichever thread the signal lands: a pipe's
// write end (the loop listens), or one of these.
constexpr int starting = -1; // end the process
constexpr int leaving = -2;  // nothing
std::atomic<int> signalPipe = starting;
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

void onEndingSignal(int number)
{
    const int pipe = signalPipe.load();
    if (pipe == starting)
        _exit(0);
    if (pipe < 0)
        return;
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // Non-blocking: when the pipe is full, the loop has a byte to read already.
    [[maybe_unused]] const ssize_t written = write(pipe, &byte, 1);
    errno = saved;
}

} // namespace

void endOnSessionSignals()
{
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int number : endingSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int number : endingSignals)
        sigaction(number, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the session's end keeps ending the process at once
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

TerminationSignals::~TerminationSignals()
{
    signalPipe.store(leaving);
    if (m_pipe[0] < 0)
        return;
    delete m_notifier;
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void TerminationSignals::listen(std::function<void()> onSignal)
{
    m_onSignal = std::move(onSignal);
    if (!m_notifier)
        return;
    m_notifier->setEnabled(true);
    signalPipe.store(m_pipe[1]);
}

void TerminationSignals::readSignals()
{
    char bytes[16];
    while (read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_onSignal)
        m_onSignal();
}

} // namespace app
