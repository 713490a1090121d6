#include "x11_frame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// _MOTIF_WM_HINTS, as Motif's MwmUtil.h lays it out.
enum : std::uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,

    FuncResize = 1u << 1,
    FuncMove = 1u << 2,
    FuncMinimize = 1u << 3,
    FuncMaximize = 1u << 4,
    FuncClose = 1u << 5,

    DecorBorder = 1u << 1,
    DecorTitle = 1u << 3,
    DecorMenu = 1u << 4,
    DecorMinimize = 1u << 5,
    DecorMaximize = 1u << 6,
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The raw bytes of a property, empty when the window does not have it.
std::string propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string bytes;
    if (reply) {
        bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return bytes;
}

// A property of 32-bit items (atoms, cardinals, window ids).
std::vector<std::uint32_t> propertyItems(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const std::string bytes = propertyBytes(connection, window, property);
    std::vector<std::uint32_t> items(bytes.size() / sizeof(std::uint32_t));
    if (!items.empty())
        std::memcpy(items.data(), bytes.data(), items.size() * sizeof(std::uint32_t));
    return items;
}

// The name the running window manager gives itself on its EWMH check
// window; empty when there is none.
std::string windowManagerName(xcb_connection_t* connection, xcb_window_t root)
{
    const auto check = propertyItems(connection, root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK"));
    return check.empty() ? std::string() : propertyBytes(connection, check[0], internAtom(connection, "_NET_WM_NAME"));
}

// Openbox offers maximise only to a window that it may also resize. There the
// frame allows resizing, and this filter undoes every other size while the
// window is in its normal state: a drag on the frame springs back to the
// stored size and place, at the latest when the drag ends.
//
// It reads the X server's own configure reports of the window, and the
// window's state from the server each time, because Qt delivers its state
// and size events only later and drops reports of a size it already has.
// Openbox sets the maximised state before it reports the maximised size, and
// the normal state before the restored size, so neither is undone. Moving
// keeps working: the place to spring back to follows every move at the
// stored size.
class SizeKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    SizeKeeper(QWidget& window, xcb_connection_t* connection)
        : QObject(&window),
          m_connection(connection),
          m_window(static_cast<xcb_window_t>(window.winId())),
          m_size(window.size()),
          m_state(internAtom(connection, "_NET_WM_STATE")),
          m_extents(internAtom(connection, "_NET_FRAME_EXTENTS")),
          m_notNormal{internAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
                      internAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                      internAtom(connection, "_NET_WM_STATE_FULLSCREEN")}
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window != m_window || !isNormal())
            return false;
        if (configure->width != m_size.width() || configure->height != m_size.height())
            springBack();
        else if (event->response_type & 0x80)
            // Only the window manager's own reports are in screen coordinates.
            remember(configure->x, configure->y);
        return false;
    }

private:
    bool isNormal() const
    {
        for (std::uint32_t atom : propertyItems(m_connection, m_window, m_state)) {
            for (xcb_atom_t state : m_notNormal) {
                if (atom == state)
                    return false;
            }
        }
        return true;
    }

    // Keeps the frame's top-left for a client area at (x, y), with the frame
    // of the normal state: the window manager asks for the frame's place
    // (north-west gravity, as Qt sets it), and the frame differs while the
    // window is maximised.
    void remember(int x, int y)
    {
        auto frame = propertyItems(m_connection, m_window, m_extents); // left, right, top, bottom
        frame.resize(4, 0);
        m_frameTopLeft = QPoint(x - static_cast<int>(frame[0]), y - static_cast<int>(frame[2]));
    }

    void springBack()
    {
        const auto w = static_cast<std::uint32_t>(m_size.width());
        const auto h = static_cast<std::uint32_t>(m_size.height());
        if (m_frameTopLeft) {
            const std::array<std::uint32_t, 4> geometry = {static_cast<std::uint32_t>(m_frameTopLeft->x()),
                                                           static_cast<std::uint32_t>(m_frameTopLeft->y()), w, h};
            xcb_configure_window(m_connection, m_window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                     | XCB_CONFIG_WINDOW_HEIGHT,
                                 geometry.data());
        } else {
            const std::array<std::uint32_t, 2> size = {w, h};
            xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 size.data());
        }
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    QSize m_size;
    xcb_atom_t m_state;
    xcb_atom_t m_extents;
    std::array<xcb_atom_t, 3> m_notNormal;
    // The frame's top-left at the window manager's last report of the
    // stored size in the normal state.
    std::optional<QPoint> m_frameTopLeft;
};

} // namespace

void setFixedFrame(QWidget& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t hintsAtom = internAtom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE)
        return;

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::uint32_t functions = FuncMove | FuncMinimize | FuncMaximize | FuncClose;
    if (windowManagerName(connection, root) == std::string_view("Openbox")) {
        functions |= FuncResize;
        new SizeKeeper(window, connection); // owned by the window
    }
    const std::array<std::uint32_t, 5> hints = {
        HintsFunctions | HintsDecorations,
        functions,
        // No resize handles, whichever functions are allowed.
        DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize,
        0, // input mode
        0, // status
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

} // namespace platform::x11
