#pragma once

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace platform::x11 {

// The application's connection to the X server; null when there is no
// application object yet or the window system is not X (Wayland, offscreen).
inline xcb_connection_t* connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace platform::x11
