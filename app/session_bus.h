#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// The session bus at start-up. Qt talks to it synchronously while the
// window is built (the accessibility bridge asks for its connection as the
// first control is made): it waits for ever on a bus that accepts the
// connection but never answers, as a stuck dbus-daemon does, and opening the
// connection (the socket, the authentication, the bus's greeting) keeps the
// main thread waiting for milliseconds.
//
// On a thread of its own, SessionBus asks the bus the first question of every
// connection, its authentication, and waits a bounded time for the answer.
// When none comes, Qt is pointed at no bus at all, so that the window shows
// without accessibility. When the bus answers, the thread opens Qt's
// connection while the application object starts up: the connection Qt
// opens in any case, opened earlier and off the main thread, so that Qt
// delivers its messages as they come instead of holding them until the event
// loop runs; nothing listens on it before the window exists.
//
// Without a session bus address, Qt is pointed at no bus (libdbus would
// otherwise start one of its own, and leave it running). Only local
// (unix:path= and unix:abstract=) addresses are asked; others are opened as
// they are. The thread reads nothing of the process until checked() lets it
// open the connection; from then until wait() returns, Qt's connection reads
// the environment and the locale, so neither may change.
class SessionBus {
public:
    explicit SessionBus(int timeoutMs = 2000);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Waits for the bus's answer. Without one, or without a bus, points Qt at
    // no bus and returns the line that says so; otherwise returns an empty
    // line and lets the connection open.
    std::string checked();

    // Returns once the connection is open or has failed to open (at once
    // when nothing is opened).
    void wait();

private:
    enum class Next { Undecided, Open, Stop };
    void decide(Next next);

    std::thread m_thread;
    int m_stop[2] = {-1, -1}; // a pipe that ends the question early
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_answered = true;
    Next m_next = Next::Undecided;
};

// The accessibility bus (AT-SPI), which Qt's bridge connects to while the
// first control is made, and waits for as long as it takes: asked the way
// SessionBus asks the session bus, with a bounded wait. `displayAddress` is
// the one the X display gives (its root window's AT_SPI_BUS), which Qt
// takes where the environment names none. When the bus does not answer,
// points Qt at no accessibility bus and returns the line that says so;
// otherwise returns an empty line. Call it before checked().
std::string checkAccessibilityBus(const std::string& displayAddress);

} // namespace app
