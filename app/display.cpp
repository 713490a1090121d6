#include "display.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSurfaceFormat>
#include <QtGlobal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A setting as the error line quotes it: a value that runs on (a DISPLAY of
// thousands of characters) is cut to its first characters, and control
// characters, a line break among them, would break the one line.
std::string shownSetting(std::string_view value)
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

struct XScreen {
    int depth = 0;
    bool hasTrueColour32 = false; // a 32-bit TrueColor visual (the compositing one)
};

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
            result = screen;
        }
    }
    xcb_disconnect(connection);
    return result;
}

// Whether a Wayland compositor listens where libwayland would look for it.
bool waylandDisplayAnswers(const std::string& name)
{
    std::string path = name;
    if (path.empty() || path.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

bool waylandPluginInstalled()
{
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/");
    return QFileInfo::exists(platforms + QStringLiteral("libqwayland-generic.so"));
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

std::string chooseDisplay()
{
    const std::string xDisplay = environment("DISPLAY");
    if (!xDisplay.empty()) {
        if (const std::optional<XScreen> screen = readXScreen()) {
            if (screen->depth < 15)
                return "the X display " + shownSetting(xDisplay) + " has " + std::to_string(screen->depth)
                       + " bits per pixel; the window needs at least 15";
            if (screen->depth < 24 && screen->hasTrueColour32)
                drawThroughTrueColour32();
            qputenv("QT_QPA_PLATFORM", "xcb");
            return {};
        }
    }

    std::string wayland = environment("WAYLAND_DISPLAY");
    if (wayland.empty())
        wayland = "wayland-0";
    if (waylandDisplayAnswers(wayland)) {
        if (!waylandPluginInstalled()) {
            return "no X display, and the Wayland display " + shownSetting(wayland)
                   + " needs Qt's Wayland plugin (the Debian package qt6-wayland)";
        }
        qputenv("QT_QPA_PLATFORM", "wayland");
        return {};
    }

    if (!xDisplay.empty())
        return "cannot open the X display " + shownSetting(xDisplay);
    return "no display: DISPLAY is not set and no Wayland display answers";
}

} // namespace platform
