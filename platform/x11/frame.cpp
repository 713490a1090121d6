#include "frame.h"

#include "connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The resize increment: the largest coordinate X has, so that the base size
// plus one increment is out of reach on every screen.
constexpr int unreachableIncrement = 32767;

// The atoms the frame uses, asked for together: one round trip to the
// server rather than one each.
struct Atoms {
    xcb_atom_t motifHints;
    xcb_atom_t allowedActions;
    xcb_atom_t resize;
    xcb_atom_t state;
    std::array<xcb_atom_t, 2> maximiseActions;
    std::array<xcb_atom_t, 2> maximisedStates;
};

Atoms internAtoms(xcb_connection_t* connection)
{
    constexpr std::array names = {"_MOTIF_WM_HINTS",
                                  "_NET_WM_ALLOWED_ACTIONS",
                                  "_NET_WM_ACTION_RESIZE",
                                  "_NET_WM_STATE",
                                  "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                  "_NET_WM_ACTION_MAXIMIZE_VERT",
                                  "_NET_WM_STATE_MAXIMIZED_HORZ",
                                  "_NET_WM_STATE_MAXIMIZED_VERT"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], {atoms[4], atoms[5]}, {atoms[6], atoms[7]}};
}

// A property of 32-bit items (atoms, cardinals, window ids); empty when the
// window does not have it.
std::vector<std::uint32_t> propertyItems(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<std::uint32_t> items;
    if (reply && reply->format == 32) {
        items.resize(static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t));
        if (!items.empty())
            std::memcpy(items.data(), xcb_get_property_value(reply), items.size() * sizeof(std::uint32_t));
    }
    free(reply);
    return items;
}

void setMotifHints(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t hintsAtom, bool allowResize)
{
    const std::array<std::uint32_t, 5> hints = {
        HintsFunctions | HintsDecorations,
        FuncMove | FuncMinimize | FuncMaximize | FuncClose | (allowResize ? FuncResize : 0u),
        // No resize handles, whichever functions are allowed.
        DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize,
        0, // input mode
        0, // status
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hintsAtom, hintsAtom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

// Fixes the size through the normal hints: the base and minimum size are the
// window's size, and one increment more is out of reach. Qt writes
// WM_NORMAL_HINTS itself, again on every change of geometry, so this goes
// through Qt; it passes the base size and increment on only to a native
// window that exists already.
void setSizeIncrements(QWidget& window, QSize size, bool on)
{
    window.setMinimumSize(size);
    window.setBaseSize(size);
    window.setSizeIncrement(on ? QSize(unreachableIncrement, unreachableIncrement) : QSize(0, 0));
}

// Watches what the window manager does with the window and answers it,
// rather than going by the window manager's name:
//
// - when it withholds maximise from a window that may not be resized
//   (openbox does), the Motif hints allow resizing after all;
// - when it offers resizing although they forbid it (mutter and kwin ignore
//   them, and openbox after the first answer), the resize increments fix the
//   size;
// - a maximised window has no size to hold: the increments go while the
//   window manager says the window is maximised, and come back once it is
//   not. A window manager that holds a maximised window to the increments
//   (kwin does) configures it at the designed size when it maximises it; the
//   window then asks to be maximised again, free of them, by a request to
//   restore and maximise it that the window manager takes in one go.
//
// Increments are not for every window manager: icewm applies them to a
// maximised window too and honours the Motif hints, as do xfwm4 and fluxbox;
// they do not offer resizing, and get none. The window manager states the
// actions as soon as it manages the window, so the answers are in place
// before anyone can drag or maximise it. Window managers set the maximised
// state before they configure the maximised size, so the first configure
// after the state tells what they did.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget& window, xcb_connection_t* connection, const Atoms& atoms)
        : QObject(&window),
          m_widget(window),
          m_size(window.size()),
          m_connection(connection),
          m_window(static_cast<xcb_window_t>(window.winId())),
          m_atoms(atoms)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (property->window != m_window)
                break;
            if (property->atom == m_atoms.allowedActions && property->state == XCB_PROPERTY_NEW_VALUE)
                answerActions(propertyItems(m_connection, m_window, m_atoms.allowedActions));
            else if (property->atom == m_atoms.state)
                answerState(propertyItems(m_connection, m_window, m_atoms.state));
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == m_window)
                answerConfigure(QSize(configure->width, configure->height));
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void answerActions(const std::vector<std::uint32_t>& actions)
    {
        const auto offers = [&actions](xcb_atom_t action) {
            return std::find(actions.begin(), actions.end(), action) != actions.end();
        };
        if (!m_resizeAllowed && !offers(m_atoms.maximiseActions[0]) && !offers(m_atoms.maximiseActions[1])) {
            setMotifHints(m_connection, m_window, m_atoms.motifHints, true);
            m_resizeAllowed = true;
        }
        if (!m_resizeOffered && offers(m_atoms.resize)) {
            m_resizeOffered = true;
            updateIncrements();
        }
    }

    void answerState(const std::vector<std::uint32_t>& state)
    {
        const auto has = [&state](xcb_atom_t atom) { return std::find(state.begin(), state.end(), atom) != state.end(); };
        const bool maximised = has(m_atoms.maximisedStates[0]) && has(m_atoms.maximisedStates[1]);
        if (maximised == m_maximised)
            return;
        m_maximised = maximised;
        // The configure that follows the maximised state shows whether the
        // window manager held the window to the increments; it follows only
        // if they were in force.
        m_checkNextConfigure = maximised && m_incrementsSet && !m_askingAgain;
        updateIncrements();
    }

    void answerConfigure(QSize size)
    {
        if (m_askingAgain && size != m_size) {
            m_askingAgain = false; // maximised at last
            return;
        }
        if (!m_checkNextConfigure)
            return;
        m_checkNextConfigure = false;
        if (m_maximised && size == m_size)
            askToBeMaximisedAgain();
    }

    void askToBeMaximisedAgain()
    {
        // The increments are gone by now (the window manager reads the
        // hints before these requests): it restores the window and
        // maximises it anew. The restored state in between is not answered
        // with the increments, which would hold the window again.
        m_askingAgain = true;
        for (const std::uint32_t action : {0u /* remove */, 1u /* add */}) {
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = m_window;
            request.type = m_atoms.state;
            request.data.data32[0] = action;
            request.data.data32[1] = m_atoms.maximisedStates[0];
            request.data.data32[2] = m_atoms.maximisedStates[1];
            request.data.data32[3] = 1; // from an application
            xcb_send_event(m_connection, 0, rootOf(m_connection),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&request));
        }
        xcb_flush(m_connection);
    }

    void updateIncrements()
    {
        const bool wanted = m_resizeOffered && !m_maximised && !m_askingAgain;
        if (wanted == m_incrementsSet)
            return;
        setSizeIncrements(m_widget, m_size, wanted);
        m_incrementsSet = wanted;
        xcb_flush(m_connection);
    }

    static xcb_window_t rootOf(xcb_connection_t* connection)
    {
        return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }

    QWidget& m_widget;
    QSize m_size;
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    Atoms m_atoms;
    bool m_resizeAllowed = false;
    bool m_resizeOffered = false;
    bool m_incrementsSet = false;
    bool m_maximised = false;
    bool m_checkNextConfigure = false;
    bool m_askingAgain = false;
};

} // namespace

void setFixedFrame(QWidget& window)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return;

    const auto id = static_cast<xcb_window_t>(window.winId());
    const Atoms atoms = internAtoms(connection);
    if (atoms.motifHints == XCB_ATOM_NONE)
        return;
    setMotifHints(connection, id, atoms.motifHints, false);
    new FrameWatch(window, connection, atoms); // owned by the window
}

} // namespace platform::x11
