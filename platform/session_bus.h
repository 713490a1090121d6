#pragma once

#include <string>
#include <thread>

namespace platform {

// Qt talks to the session bus synchronously during start-up (for the
// accessibility bridge) and waits for ever on a bus that accepts the
// connection but never answers, as a stuck dbus-daemon does. This asks the
// bus the first question of every connection, its authentication, and waits
// a bounded time for the answer. When none comes, Qt is pointed at no bus at
// all, so that the window shows without accessibility, and the returned line
// says so; otherwise the line is empty and nothing changes.
//
// Only local (unix:path= and unix:abstract=) addresses are asked; others are
// left to Qt as they are.
std::string avoidSilentSessionBus(int timeoutMs = 2000);

// Opens Qt's connection to the session bus on a thread of its own while the
// application object starts up. The accessibility bridge asks for that
// connection as soon as the window's first control is made, and opening it
// (the socket, the authentication, the bus's greeting) would keep the main
// thread waiting for milliseconds. It is the connection Qt opens in any case,
// opened earlier and off the main thread; Qt then delivers its messages as
// they come instead of holding them until the event loop runs, and nothing
// listens on it before the window exists.
//
//   SessionBusOpener opener;   // after avoidSilentSessionBus(), before Qt
//   Application app(...);      // the bus opens meanwhile
//   opener.wait();             // before the window is built
//
// Nothing is opened without a session bus address or with the one that
// avoidSilentSessionBus() sets for a silent bus. The program must change
// neither the environment nor the locale until wait() returns.
class SessionBusOpener {
public:
    SessionBusOpener();
    ~SessionBusOpener();
    SessionBusOpener(const SessionBusOpener&) = delete;
    SessionBusOpener& operator=(const SessionBusOpener&) = delete;

    // Returns once the connection is open or has failed to open (at once
    // when nothing was opened).
    void wait();

private:
    void start();

    std::thread m_thread;
};

} // namespace platform
