#include "x11_frame.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// _MOTIF_WM_HINTS, as Motif's MwmUtil.h lays it out.
enum : std::uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,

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

    const std::array<std::uint32_t, 5> hints = {
        HintsFunctions | HintsDecorations,
        FuncMove | FuncMinimize | FuncMaximize | FuncClose,
        DecorBorder | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize,
        0, // input mode
        0, // status
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

} // namespace platform::x11
