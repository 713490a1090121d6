/*
 * Probes a local server over a throwaway connection: the result moves on as connect, send and poll
 * each succeed, and the reply itself stays unread.
 */
#include "local_socket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

FirstAnswer askLocalSocket(const LocalSocket& socket, std::string_view request, int timeoutMs, int stop)
{
    sockaddr_un address{};
    const std::size_t offset = socket.abstract ? 1 : 0; // an abstract name starts with a NUL
    // Equality is refused too, leaving room for a path's closing NUL: of Linux's 108 bytes, a path
    // may fill 107.
    if (socket.name.size() + offset >= sizeof(address.sun_path))
        return FirstAnswer::NoServer;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
    // A path's closing NUL is counted; after an abstract name it would become part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.name.size()
                                               + (socket.abstract ? 0 : 1));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return FirstAnswer::NoServer;
    FirstAnswer answer = FirstAnswer::NoServer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        answer = FirstAnswer::Closed;
        // A fresh socket's buffer always takes a first request at once.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            pollfd ready[] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
            int count;
            // A signal that interrupts the wait starts the full timeout again.
            do
                count = poll(ready, stop < 0 ? 1 : 2, timeoutMs);
            while (count < 0 && errno == EINTR);
            // A hang-up counts as an answer too, since poll reports it unasked.
            answer = count > 0 ? FirstAnswer::Answered : FirstAnswer::Silent;
        }
    } else if (errno == EAGAIN) {
        answer = FirstAnswer::Busy;
    }
    close(fd);
    return answer;
}

} // namespace app
