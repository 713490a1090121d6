#include "display.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSurfaceFormat>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <xcb/xcb.h>

#include "deadline.h"
#include "local_socket.h"

namespace app {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string quotedSetting(std::string_view value)
{
    constexpr std::size_t shownCharacters = 60;
    std::string out = "\"";
    std::size_t characters = 0;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = (byte & 0xC0) == 0x80; // inside a UTF-8 sequence
        if (!continuation && ++characters > shownCharacters) {
            out += "\u2026";
            break;
        }
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out + '"';
}

namespace {

// How long a display may take to answer the first request of a connection.
constexpr unsigned answerSeconds = 5;

std::string silentDisplayLine(const char* programName, const std::string& display)
{
    return std::string(programName) + ": the " + display + " does not answer";
}

struct XScreen {
    int depth = 0;
    bool hasTrueColour32 = false; // a 32-bit TrueColor visual (the compositing one)
    std::string accessibilityBus;  // the root window's AT_SPI_BUS
};

// The accessibility bus's address that the session publishes on the root
// window, where Qt's bridge looks for it.
std::string accessibilityBusOf(xcb_connection_t* connection, xcb_window_t root)
{
    constexpr char name[] = "AT_SPI_BUS";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return {};
    std::string address;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
        if (property && property->format == 8) {
            address.assign(static_cast<const char*>(xcb_get_property_value(property)),
                           static_cast<std::size_t>(xcb_get_property_value_length(property)));
        }
        std::free(property);
    }
    std::free(atom);
    return address;
}

// Opens the X display as Qt's xcb plugin would and reads its default screen;
// nothing when the display cannot be opened.
std::optional<XScreen> readXScreen()
{
    int number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    std::optional<XScreen> result;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < number && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0) {
            XScreen screen;
            screen.depth = screens.data->root_depth;
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0;
                 xcb_depth_next(&depths)) {
                if (depths.data->depth != 32)
                    continue;
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                     xcb_visualtype_next(&visuals)) {
                    if (visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
                        screen.hasTrueColour32 = true;
                }
            }
            screen.accessibilityBus = accessibilityBusOf(connection, screens.data->root);
            result = screen;
        }
    }
    xcb_disconnect(connection);
    return result;
}

enum class Wayland { None, Answers, Silent };

// Whether a Wayland compositor listens where libwayland would look for it,
// and answers the first request a client makes: wl_display.sync, after which
// it sends the callback's done event.
Wayland findWayland(const std::string& name)
{
    std::string path = name;
    if (path.empty() || path.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return Wayland::None;
        path = runtime + '/' + name;
    }
    // The display (object 1) is asked for a sync callback (new object 2):
    // the header is the object, then the size in bytes and the opcode.
    constexpr std::uint32_t sync[] = {1, (12u << 16) | 0u, 2};
    switch (askLocalSocket({path}, {reinterpret_cast<const char*>(sync), sizeof sync}, int(answerSeconds) * 1000)) {
    case FirstAnswer::NoServer:
        return Wayland::None;
    case FirstAnswer::Answered:
        return Wayland::Answers;
    case FirstAnswer::Busy:
    case FirstAnswer::Closed:
    case FirstAnswer::Silent:
        break;
    }
    return Wayland::Silent;
}

// The file of Qt's Wayland platform plugin: Qt 6.10 on builds it with its
// base (Debian's libqt6waylandclient6); before, it came with qt6-wayland
// beside an EGL one.
constexpr const char* waylandPluginFiles[] = {"libqwayland.so", "libqwayland-generic.so"};

bool waylandPluginInstalled()
{
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/");
    for (const char* file : waylandPluginFiles) {
        if (QFileInfo::exists(platforms + QLatin1String(file)))
            return true;
    }
    return false;
}

// Qt draws text of a bitmap face wrongly into a 16-bit backing store (the
// glyphs land twice, shifted). Through a 32-bit visual Qt paints into an
// RGB32-like image as on a 24-bit screen, and the X server converts each
// pixel to the screen's depth by dropping the low bits, as Qt itself would.
void drawThroughTrueColour32()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

} // namespace

std::string chooseDisplay(const char* programName, std::string& accessibilityBus)
{
    const std::string xDisplay = environment("DISPLAY");
    if (!xDisplay.empty()) {
        std::optional<XScreen> screen;
        {
            // xcb_connect() reads the server's greeting without a time limit.
            const Deadline deadline(silentDisplayLine(programName, "X display " + quotedSetting(xDisplay)),
                                    answerSeconds);
            screen = readXScreen();
        }
        if (screen) {
            if (screen->depth < 15)
                return "the X display " + quotedSetting(xDisplay) + " has " + std::to_string(screen->depth)
                       + " bits per pixel; the window needs at least 15";
            if (screen->depth < 24 && screen->hasTrueColour32)
                drawThroughTrueColour32();
            accessibilityBus = screen->accessibilityBus;
            qputenv("QT_QPA_PLATFORM", "xcb");
            return {};
        }
    }

    std::string wayland = environment("WAYLAND_DISPLAY");
    if (wayland.empty())
        wayland = "wayland-0";
    const Wayland found = findWayland(wayland);
    if (found == Wayland::Silent)
        return "the Wayland display " + quotedSetting(wayland) + " does not answer";
    if (found == Wayland::Answers) {
        if (!waylandPluginInstalled()) {
            return "no X display, and the Wayland display " + quotedSetting(wayland)
                   + " needs Qt's Wayland plugin (the Debian package qt6-wayland)";
        }
        qputenv("QT_QPA_PLATFORM", "wayland");
        return {};
    }

    if (!xDisplay.empty())
        return "cannot open the X display " + quotedSetting(xDisplay);
    return "no display: DISPLAY is not set and no Wayland display answers";
}

} // namespace app
