#include "frame.h"

#include "connection.h"
#include "platform/frame_rule.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// The atoms the frame uses, asked for together: one round trip to the
// server rather than one each.
struct Atoms {
    enum Name {
        MotifHints,
        Supported,
        AllowedActions,
        ActionResize,
        ActionMaximiseHorz,
        ActionMaximiseVert,
        State,
        MaximisedHorz,
        MaximisedVert,
        FullScreen,
        FrameExtents,
        Settle,
        Count
    };
    static constexpr std::array<const char*, Count> names = {
        "_MOTIF_WM_HINTS",
        "_NET_SUPPORTED",
        "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_RESIZE",
        "_NET_WM_ACTION_MAXIMIZE_HORZ",
        "_NET_WM_ACTION_MAXIMIZE_VERT",
        "_NET_WM_STATE",
        "_NET_WM_STATE_MAXIMIZED_HORZ",
        "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_FRAME_EXTENTS",
        "_RESISTOR_SETTLE",
    };
    std::array<xcb_atom_t, Count> atoms{};

    xcb_atom_t operator[](Name name) const { return atoms[name]; }
};

Atoms internAtoms(xcb_connection_t* connection)
{
    std::array<xcb_intern_atom_cookie_t, Atoms::Count> cookies{};
    for (std::size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(Atoms::names[i])),
                                     Atoms::names[i]);
    Atoms atoms;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms.atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
    }
    return atoms;
}

// A property of 32-bit items (atoms, cardinals); nullopt when the window
// does not have it, which is not the same as having it empty.
std::optional<std::vector<std::uint32_t>> propertyItems(xcb_connection_t* connection, xcb_window_t window,
                                                        xcb_atom_t property)
{
    const auto cookie = xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::vector<std::uint32_t>> items;
    if (reply && reply->format == 32) {
        items.emplace(static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t));
        if (!items->empty())
            std::memcpy(items->data(), xcb_get_property_value(reply), items->size() * sizeof(std::uint32_t));
    }
    free(reply);
    return items;
}

bool contains(const std::vector<std::uint32_t>& items, xcb_atom_t atom)
{
    return std::find(items.begin(), items.end(), atom) != items.end();
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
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
}

// Carries out the rule over the X connection: reads what the window manager
// reports, settles the rule once the events that came with a report are
// handled, and applies its answer.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget& window, xcb_connection_t* connection)
        : QObject(&window),
          m_widget(window),
          m_rule(window.size()),
          m_connection(connection),
          m_window(static_cast<xcb_window_t>(window.winId())),
          m_root(rootOf(connection)),
          m_atoms(internAtoms(connection)),
          m_place(window.pos())
    {
        setMotifHints(m_connection, m_window, m_atoms[Atoms::MotifHints], false);
        readRoot();
        QCoreApplication::instance()->installNativeEventFilter(this);
        // The window manager reads the hints as it manages the window: they
        // are in place before it is shown.
        settle();
    }

    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY:
            propertyChanged(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == m_window) {
                m_rule.reportSize(QSize(configure->width, configure->height));
                if (!m_ewmh && m_framed)
                    m_rule.reportState(frameFillsScreen() ? FrameRule::State::Maximised : FrameRule::State::Floating);
                settleSoon();
            } else if (configure->window == m_root) {
                m_screen = QSize(configure->width, configure->height);
                m_hintsApplied.reset(); // the steps reach the new size
                settleSoon();
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (reparent->window == m_window) {
                // Framed: a window manager manages the window, whether it
                // says anything of itself or not.
                m_framed = reparent->parent != m_root;
                updateOffers();
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == m_window) {
                m_mapped = true;
                settleSoon();
            }
            break;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            // The window manager let the pointer go, away from where the
            // window is: a drag may have left it at some size (bspwm's
            // resizes a window whatever its hints say).
            const auto* crossing = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
            if (crossing->event == m_window && crossing->mode == XCB_NOTIFY_MODE_UNGRAB)
                grabEnded();
            break;
        }
        case XCB_FOCUS_IN: {
            // The window manager let the keyboard go: it may have held the
            // window at some size through a keyboard resize.
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->event == m_window && focus->mode == XCB_NOTIFY_MODE_UNGRAB)
                grabEnded();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void grabEnded()
    {
        m_rule.reportGrabEnded();
        settleSoon();
    }

    void propertyChanged(const xcb_property_notify_event_t& property)
    {
        if (property.window == m_window && property.atom == m_atoms[Atoms::Settle]) {
            settle();
            return;
        }
        if (property.window == m_root && property.atom == m_atoms[Atoms::Supported]) {
            readRoot(); // another window manager
        } else if (property.window != m_window) {
            return;
        } else if (property.atom == m_atoms[Atoms::AllowedActions]) {
            readActions();
        } else if (property.atom == m_atoms[Atoms::State]) {
            const auto state = propertyItems(m_connection, m_window, m_atoms[Atoms::State]).value_or(Items{});
            const bool maximised = contains(state, m_atoms[Atoms::MaximisedHorz])
                && contains(state, m_atoms[Atoms::MaximisedVert]);
            m_rule.reportState(contains(state, m_atoms[Atoms::FullScreen]) ? FrameRule::State::FullScreen
                               : maximised                                 ? FrameRule::State::Maximised
                                                                           : FrameRule::State::Floating);
        } else {
            return;
        }
        settleSoon();
    }

    using Items = std::vector<std::uint32_t>;

    void readRoot()
    {
        const auto listed = propertyItems(m_connection, m_root, m_atoms[Atoms::Supported]);
        m_ewmh = listed.has_value();
        const Items supported = listed.value_or(Items{});
        m_maximiseSupported = contains(supported, m_atoms[Atoms::MaximisedHorz])
            && contains(supported, m_atoms[Atoms::MaximisedVert]);
        m_actionsPublished = contains(supported, m_atoms[Atoms::AllowedActions]);
        m_extentsDeclared = contains(supported, m_atoms[Atoms::FrameExtents]);
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        m_screen = QSize(screen->width_in_pixels, screen->height_in_pixels);
        updateOffers();
    }

    void readActions()
    {
        const auto actions = propertyItems(m_connection, m_window, m_atoms[Atoms::AllowedActions]);
        if (!actions)
            return;
        m_actionsPublished = true;
        m_resizeOffered = contains(*actions, m_atoms[Atoms::ActionResize]);
        const bool maximiseOffered = contains(*actions, m_atoms[Atoms::ActionMaximiseHorz])
            || contains(*actions, m_atoms[Atoms::ActionMaximiseVert]);
        // Openbox offers maximise only to a window it may resize.
        if (!maximiseOffered && m_maximiseSupported && !m_motifResize) {
            setMotifHints(m_connection, m_window, m_atoms[Atoms::MotifHints], true);
            m_motifResize = true;
        }
        updateOffers();
    }

    void updateOffers()
    {
        // Maximise is what the window manager supports; the allowed actions,
        // where it publishes them, say only whether it resizes too, as they
        // follow the hints the window sets itself.
        // A window manager that says nothing of itself (twm) still has a
        // maximise of its own, a zoom to the screen, which takes account
        // of a maximum.
        if (!m_ewmh && m_framed)
            m_rule.setOffers({true, false, false});
        else
            m_rule.setOffers({m_maximiseSupported, m_resizeOffered, !m_actionsPublished});
        settleSoon();
    }

    // The events that came with a report are handled first: the answer is
    // taken from the state and the size together. An empty append to a
    // property of the window's own comes back as an event behind every
    // event the server had for the window by then (those of the window
    // manager's requests that came with the one reported), whichever way
    // Qt batches them.
    void settleSoon()
    {
        if (m_settlePending)
            return;
        m_settlePending = true;
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms[Atoms::Settle],
                            XCB_ATOM_CARDINAL, 32, 0, nullptr);
        xcb_flush(m_connection);
    }

    void settle()
    {
        m_settlePending = false;
        const FrameRule::Answer answer = m_rule.settle();
        // The hints go first: the window manager reads them before it takes
        // the requests below.
        applyHints(answer.hints);
        if (answer.askOwnSize) {
            const std::array<std::uint32_t, 2> size = {static_cast<std::uint32_t>(m_rule.ownSize().width()),
                                                       static_cast<std::uint32_t>(m_rule.ownSize().height())};
            xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 size.data());
        }
        if (answer.askStateAgain)
            askStateAgain();
        if (m_mapped && !m_placeChecked && m_rule.state() == FrameRule::State::Floating && !answer.askOwnSize)
            checkPlace();
        xcb_flush(m_connection);
    }

    // EWMH has a window manager place the frame's outer corner where the
    // window asked; some place the client's corner there instead, whether
    // they declare no frame extents (pekwm 0.1) or do (pekwm 0.4). Once the
    // window is mapped in its frame and floats, with everything the window
    // manager sent by then handled, the frame's outer corner is read, and the
    // place asked for again if it is off, once: such a window manager takes
    // a later request as ICCCM has it, with the window's north-west gravity
    // the frame's outer corner.
    void checkPlace()
    {
        m_placeChecked = true;
        const std::optional<QPoint> corner = m_extentsDeclared ? cornerByExtents() : cornerOfFrameWindow();
        if (!corner || *corner == m_place)
            return;
        const std::array<std::uint32_t, 2> position = {static_cast<std::uint32_t>(m_place.x()),
                                                       static_cast<std::uint32_t>(m_place.y())};
        xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
    }

    // The client's place on the screen less the extents it was given: a
    // window manager that declares them may move its frame windows about as
    // it frames (kwin), the client's place is what counts.
    std::optional<QPoint> cornerByExtents()
    {
        const std::optional<Items> extents = propertyItems(m_connection, m_window, m_atoms[Atoms::FrameExtents]);
        if (!extents || extents->size() != 4)
            return std::nullopt;
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, m_window, m_root, 0, 0), nullptr);
        if (!place)
            return std::nullopt;
        const QPoint client(place->dst_x, place->dst_y);
        free(place);
        // Left, right, top, bottom.
        return client - QPoint(static_cast<int>((*extents)[0]), static_cast<int>((*extents)[2]));
    }

    // The outer corner of the frame window.
    std::optional<QPoint> cornerOfFrameWindow()
    {
        const std::optional<QRect> frame = frameOutline();
        return frame ? std::optional<QPoint>(frame->topLeft()) : std::nullopt;
    }

    // Where the window manager tells no state, a frame that fills the
    // screen is its zoom: the state it would tell.
    bool frameFillsScreen()
    {
        const std::optional<QRect> frame = frameOutline();
        return frame && frame->contains(QRect(QPoint(0, 0), m_screen));
    }

    // The outline of the window's ancestor that is a child of the root, its
    // X border included: the position of a child of the root is its
    // border's outer corner.
    std::optional<QRect> frameOutline()
    {
        xcb_window_t frame = m_window;
        for (;;) {
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr);
            const xcb_window_t parent = tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
            free(tree);
            if (parent == XCB_WINDOW_NONE)
                return std::nullopt;
            if (parent == m_root)
                break;
            frame = parent;
        }
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, frame), nullptr);
        if (!geometry)
            return std::nullopt;
        const int border = geometry->border_width;
        const QRect outline(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        free(geometry);
        return outline;
    }

    // Qt writes WM_NORMAL_HINTS itself, again on every change of geometry,
    // so the hints go through Qt; it passes the base size and increment on
    // only to a native window that exists already.
    void applyHints(FrameRule::Hints hints)
    {
        // A maximum below the window's size makes Qt resize the window, by a
        // request that carries the place Qt last knew (a full screen's
        // corner): the maximum waits until the window is back at its own
        // size, which it is asked for without a place.
        if (hints == FrameRule::Hints::Fixed && m_widget.size() != m_rule.ownSize())
            hints = FrameRule::Hints::Minimum;
        if (m_hintsApplied == hints)
            return;
        m_hintsApplied = hints;
        const QSize own = m_rule.ownSize();
        const QSize none(0, 0);
        switch (hints) {
        case FrameRule::Hints::Fixed:
            m_widget.setBaseSize(none);
            m_widget.setSizeIncrement(none);
            m_widget.setMinimumSize(own);
            m_widget.setMaximumSize(own);
            break;
        case FrameRule::Hints::Minimum:
            m_widget.setBaseSize(none);
            m_widget.setSizeIncrement(none);
            m_widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            m_widget.setMinimumSize(own);
            break;
        case FrameRule::Hints::Stepped: {
            // One step from the window's size reaches the screen's, the
            // maximum stops it there.
            const QSize reach = m_screen.expandedTo(own);
            const QSize step = (reach - own).expandedTo(QSize(1, 1));
            m_widget.setMinimumSize(own);
            m_widget.setMaximumSize(own + step);
            m_widget.setBaseSize(own);
            m_widget.setSizeIncrement(step);
            break;
        }
        }
    }

    void askStateAgain()
    {
        // Removed and added again, in two requests that the window manager
        // takes in order: it restores the window and applies the state anew
        // under the hints now in force.
        std::array<xcb_atom_t, 2> atoms = {m_atoms[Atoms::MaximisedHorz], m_atoms[Atoms::MaximisedVert]};
        if (m_rule.state() == FrameRule::State::FullScreen)
            atoms = {m_atoms[Atoms::FullScreen], XCB_ATOM_NONE};
        for (const std::uint32_t action : {0u /* remove */, 1u /* add */}) {
            xcb_client_message_event_t request{};
            request.response_type = XCB_CLIENT_MESSAGE;
            request.format = 32;
            request.window = m_window;
            request.type = m_atoms[Atoms::State];
            request.data.data32[0] = action;
            request.data.data32[1] = atoms[0];
            request.data.data32[2] = atoms[1];
            request.data.data32[3] = 1; // from an application
            xcb_send_event(m_connection, 0, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&request));
        }
    }

    QWidget& m_widget;
    FrameRule m_rule;
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_window_t m_root;
    Atoms m_atoms;
    QSize m_screen;
    std::optional<FrameRule::Hints> m_hintsApplied;
    // The root has a _NET_SUPPORTED, empty or not: the window manager knows
    // EWMH.
    bool m_ewmh = false;
    // Reparented into a frame of the window manager's.
    bool m_framed = false;
    bool m_maximiseSupported = false;
    bool m_actionsPublished = false;
    bool m_resizeOffered = false;
    bool m_motifResize = false;
    bool m_settlePending = false;
    bool m_extentsDeclared = false;
    bool m_mapped = false;
    bool m_placeChecked = false;
    // Where the frame's outer corner belongs: the place the window was given
    // before it was shown.
    QPoint m_place;
};

} // namespace

void setFixedFrame(QWidget& window)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return;
    new FrameWatch(window, connection); // owned by the window
}

} // namespace platform::x11
