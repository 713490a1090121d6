#include "session_bus.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "local_socket.h"

namespace app {

namespace {

// An address of a kind libdbus does not know: it fails at once, and unlike
// an unset one it starts no bus of its own.
constexpr char disabledAddress[] = "disabled:";

// A bus that answers does so at once; the wait is for one under load.
constexpr int accessibilityTimeoutMs = 2000;

// libdbus's address parser. Qt's D-Bus module has loaded libdbus already;
// its functions are looked up there rather than linked, since linking it
// into the program would have the dynamic loader search it for every symbol
// of the start.
struct AddressParser {
    decltype(&dbus_parse_address) parse = nullptr;
    decltype(&dbus_address_entry_get_method) method = nullptr;
    decltype(&dbus_address_entry_get_value) value = nullptr;
    decltype(&dbus_address_entries_free) free = nullptr;
};

template <typename Function>
void lookUp(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The first unix:path= or unix:abstract= entry of a D-Bus address list.
std::optional<LocalSocket> firstLocalAddress(const char* addresses)
{
    AddressParser dbus;
    lookUp(dbus.parse, "dbus_parse_address");
    lookUp(dbus.method, "dbus_address_entry_get_method");
    lookUp(dbus.value, "dbus_address_entry_get_value");
    lookUp(dbus.free, "dbus_address_entries_free");
    if (!dbus.parse || !dbus.method || !dbus.value || !dbus.free)
        return std::nullopt; // not asked: Qt opens the bus as it is
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (!dbus.parse(addresses, &entries, &count, nullptr))
        return std::nullopt;
    std::optional<LocalSocket> found;
    for (int i = 0; i < count && !found; ++i) {
        if (std::strcmp(dbus.method(entries[i]), "unix") != 0)
            continue;
        if (const char* path = dbus.value(entries[i], "path"))
            found = LocalSocket{path, false};
        else if (const char* name = dbus.value(entries[i], "abstract"))
            found = LocalSocket{name, true};
    }
    dbus.free(entries);
    return found;
}

// Connects and sends the authentication request every client starts with;
// true when the bus answers anything within the time, or when `stop` becomes
// readable first (the program no longer needs the answer).
bool answers(const LocalSocket& bus, int timeoutMs, int stop)
{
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
    const FirstAnswer answer = askLocalSocket(bus, request, timeoutMs, stop);
    // Any other failure (no such socket, refused, a name too long) makes Qt
    // fail at once, not hang.
    return answer != FirstAnswer::Busy && answer != FirstAnswer::Silent;
}

// The bus that waits for Qt's start-up (see SessionBus::checked()).
SessionBus* waitingForQt = nullptr;

} // namespace

SessionBus::SessionBus(int timeoutMs)
{
    const char* addresses = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!addresses || !*addresses) {
        // Without an address libdbus would start a bus of its own
        // (dbus-launch, and a dbus-daemon left running after the program).
        qputenv("DBUS_SESSION_BUS_ADDRESS", disabledAddress);
        m_answered = false;
        return;
    }
    if (std::strcmp(addresses, disabledAddress) == 0)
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
        return m_answered ? std::string() : "no session bus; accessibility is off";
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

std::string checkAccessibilityBus(const std::string& displayAddress)
{
    const QByteArray set = qgetenv("AT_SPI_BUS_ADDRESS");
    const std::string address = set.isEmpty() ? displayAddress : set.toStdString();
    if (address.empty() || address == disabledAddress)
        return {};
    const std::optional<LocalSocket> bus = firstLocalAddress(address.c_str());
    if (!bus || answers(*bus, accessibilityTimeoutMs, -1))
        return {};
    // Qt takes a set address as it is, asking neither the session bus nor
    // the display for another.
    qputenv("AT_SPI_BUS_ADDRESS", disabledAddress);
    return "the accessibility bus does not answer; accessibility is off";
}

void SessionBus::decide(Next next)
{
    const std::lock_guard lock(m_mutex);
    m_next = next;
    m_changed.notify_all();
}

} // namespace app
