#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

// Ends the run in order when the session ends it: SIGTERM and SIGHUP (what a
// session manager sends at log-off) and SIGINT (Ctrl+C in a terminal) call
// `onSignal` from the event loop, the way the window's own close command
// does, instead of killing the process where it stands.
//
// The signal handler only writes a byte into a pipe, which is read once
// listen() has been called: a signal during start-up is acted on as soon as
// the window's loop runs (ending the loop before it runs would do nothing).
// One object per process; the signals get their default action back when it
// is destroyed.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Reads the signals from the next time the event loop runs, calling
    // `onSignal` for them.
    void listen(std::function<void()> onSignal);

private:
    void readSignals();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onSignal;
};

} // namespace platform
