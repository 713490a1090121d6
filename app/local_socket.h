#pragma once

#include <string>
#include <string_view>

namespace app {

// A server's local (AF_UNIX) stream socket: a path, or for D-Bus an abstract
// name.
struct LocalSocket {
    std::string name;
    bool abstract = false;
};

// What a server does with the first request a client sends it.
enum class FirstAnswer {
    NoServer, // nothing to connect to: no such socket, refused, a name too long
    Busy,     // its queue of connections is full: nobody takes them
    Closed,   // it took the connection but the request could not be sent
    Silent,   // nothing came back within the time
    Answered, // something came back, or `stop` became readable first
};

// Connects to `socket` without waiting, sends `request` and waits up to
// `timeoutMs` for anything to read, or for `stop` (a descriptor, or -1) to
// become readable: the program no longer needs the answer. Whether a server
// that stands still would hold up the start is asked this way before Qt
// connects to it, as Qt would wait without a bound.
FirstAnswer askLocalSocket(const LocalSocket& socket, std::string_view request, int timeoutMs, int stop = -1);

} // namespace app
