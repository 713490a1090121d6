#include "session_bus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// An address of a kind libdbus does not know: it fails at once, and unlike
// an unset one it starts no bus of its own.
constexpr char disabledAddress[] = "disabled:";

struct LocalAddress {
    std::string path;
    bool abstract = false;
};

// "%2f" and the like, as D-Bus addresses escape their values.
std::string unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The first unix:path= or unix:abstract= entry of a D-Bus address list.
std::optional<LocalAddress> firstLocalAddress(std::string_view addresses)
{
    while (!addresses.empty()) {
        const std::size_t end = addresses.find(';');
        std::string_view entry = addresses.substr(0, end);
        addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
        if (entry.substr(0, 5) != "unix:")
            continue;
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            const std::string_view pair = entry.substr(0, comma);
            entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
            for (const auto& [key, abstract] : {std::pair{std::string_view("path="), false},
                                                 std::pair{std::string_view("abstract="), true}}) {
                if (pair.substr(0, key.size()) == key)
                    return LocalAddress{unescape(pair.substr(key.size())), abstract};
            }
        }
    }
    return std::nullopt;
}

// Connects and sends the authentication request every client starts with;
// true when the bus answers anything within the time.
bool answers(const LocalAddress& bus, int timeoutMs)
{
    sockaddr_un address{};
    const std::size_t offset = bus.abstract ? 1 : 0; // an abstract name starts with a NUL
    if (bus.path.size() + offset >= sizeof(address.sun_path))
        return true; // not ours to judge: Qt will report it
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + offset, bus.path.data(), bus.path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + bus.path.size()
                                               + (bus.abstract ? 0 : 1));

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        char uid[16];
        std::snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
        std::string request(1, '\0');
        request += "AUTH EXTERNAL ";
        for (const char* c = uid; *c; ++c) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*c));
            request += hex;
        }
        request += "\r\n";
        // A fresh socket's buffer always takes these few bytes at once.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            pollfd reply{fd, POLLIN, 0};
            int ready;
            do
                ready = poll(&reply, 1, timeoutMs);
            while (ready < 0 && errno == EINTR);
            answered = ready > 0;
        }
    } else if (errno == EAGAIN) {
        answered = false; // its queue of connections is full: nobody takes them
    }
    // Any other failure (no such socket, refused) makes Qt fail at once, not hang.
    close(fd);
    return answered;
}

} // namespace

std::string avoidSilentSessionBus(int timeoutMs)
{
    const char* addresses = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!addresses)
        return {};
    const std::optional<LocalAddress> bus = firstLocalAddress(addresses);
    if (!bus || answers(*bus, timeoutMs))
        return {};
    qputenv("DBUS_SESSION_BUS_ADDRESS", disabledAddress);
    return "the session bus does not answer; accessibility is off";
}

namespace {

// The opener that waits for Qt's start-up (see the constructor).
SessionBusOpener* waitingForQt = nullptr;

} // namespace

SessionBusOpener::SessionBusOpener()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || address == disabledAddress)
        return;
    // Qt takes the first thread that asks for its thread data for its main
    // thread: that must be this one, not the opener's.
    QThread::currentThread();
    // Opening the bus reads the environment, which nothing may change
    // meanwhile. Qt's start-up takes the desktop's start-up notification out
    // of it; where there is one, the opening waits until Qt has taken it,
    // just after the platform plugin has started.
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") || qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) {
        waitingForQt = this;
        qAddPreRoutine([] {
            if (waitingForQt)
                waitingForQt->start();
            waitingForQt = nullptr;
        });
        return;
    }
    start();
}

SessionBusOpener::~SessionBusOpener()
{
    if (waitingForQt == this)
        waitingForQt = nullptr;
    wait();
}

void SessionBusOpener::start()
{
    m_thread = std::thread([] { QDBusConnection::sessionBus(); });
}

void SessionBusOpener::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform
