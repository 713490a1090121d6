#include "session_bus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <QtGlobal>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
// true when the bus answers anything within the time, or when `stop` becomes
// readable first (the program no longer needs the answer).
bool answers(const LocalAddress& bus, int timeoutMs, int stop)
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
            pollfd ready[] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
            int count;
            do
                count = poll(ready, stop < 0 ? 1 : 2, timeoutMs);
            while (count < 0 && errno == EINTR);
            answered = count > 0;
        }
    } else if (errno == EAGAIN) {
        answered = false; // its queue of connections is full: nobody takes them
    }
    // Any other failure (no such socket, refused) makes Qt fail at once, not hang.
    close(fd);
    return answered;
}

// The bus that waits for Qt's start-up (see SessionBus::checked()).
SessionBus* waitingForQt = nullptr;

} // namespace

SessionBus::SessionBus(int timeoutMs)
{
    const char* addresses = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!addresses || !*addresses || std::strcmp(addresses, disabledAddress) == 0)
        return;
    // Qt takes the first thread that asks for its thread data for its main
    // thread: that must be this one, not the bus's.
    QThread::currentThread();
    if (pipe2(m_stop, O_CLOEXEC) != 0)
        m_stop[0] = m_stop[1] = -1;
    // Only local addresses are asked; the others are left to Qt as they are.
    m_thread = std::thread([this, bus = firstLocalAddress(addresses), timeoutMs] {
        const bool answered = !bus || answers(*bus, timeoutMs, m_stop[0]);
        std::unique_lock lock(m_mutex);
        m_answered = answered;
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_next != Next::Undecided; });
        if (m_next == Next::Open) {
            lock.unlock();
            QDBusConnection::sessionBus();
        }
    });
}

SessionBus::~SessionBus()
{
    if (waitingForQt == this)
        waitingForQt = nullptr;
    wait();
}

std::string SessionBus::checked()
{
    if (!m_thread.joinable())
        return {};
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_asked; });
    }
    if (!m_answered) {
        decide(Next::Stop);
        m_thread.join();
        qputenv("DBUS_SESSION_BUS_ADDRESS", disabledAddress);
        return "the session bus does not answer; accessibility is off";
    }
    // Opening the bus reads the environment, which nothing may change
    // meanwhile. Qt's start-up takes the desktop's start-up notification out
    // of it; where there is one, the opening waits until Qt has taken it,
    // just after the platform plugin has started.
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") || qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) {
        waitingForQt = this;
        qAddPreRoutine([] {
            if (waitingForQt)
                waitingForQt->decide(Next::Open);
            waitingForQt = nullptr;
        });
    } else {
        decide(Next::Open);
    }
    return {};
}

void SessionBus::wait()
{
    if (m_thread.joinable()) {
        // Told nothing yet (the program is leaving early): no answer is
        // waited for, and nothing is opened.
        {
            const std::lock_guard lock(m_mutex);
            if (m_next == Next::Undecided) {
                m_next = Next::Stop;
                if (m_stop[1] >= 0)
                    (void)!write(m_stop[1], "", 1);
            }
            m_changed.notify_all();
        }
        m_thread.join();
    }
    for (int& fd : m_stop) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void SessionBus::decide(Next next)
{
    const std::lock_guard lock(m_mutex);
    m_next = next;
    m_changed.notify_all();
}

} // namespace platform
