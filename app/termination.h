#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace app {

// The session's end (SIGTERM and SIGHUP, what a session manager sends at
// log-off, and SIGINT, Ctrl+C in a terminal) ends the program with exit code
// 0 at whatever moment it comes, never by the signal:
//
// - from endOnSessionSignals(), the first thing main() does, until the
//   window's loop listens: the process ends at once. Nothing is written
//   that would need finishing, and whatever the start is waiting for (a
//   display, a bus) is not waited for any longer;
// - while the loop listens: `onSignal` runs from the event loop, the way
//   the window's own close command does;
// - once the loop is done: nothing more happens; the program is leaving
//   with the loop's code already. The default action is never put back.
void endOnSessionSignals();

// The loop's side of the above. The signal handler only writes a byte into a
// pipe, read by the event loop once listen() has been called. One object per
// process.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // From now on the session's end calls `onSignal` from the event loop
    // instead of ending the process where it stands.
    void listen(std::function<void()> onSignal);

private:
    void readSignals();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onSignal;
};

} // namespace app
