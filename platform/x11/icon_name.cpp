/*
 * Sets the icon text through Qt first, then writes the Latin-1 property on the X connection itself
 * and flushes it, stopping between the two when the name does not fit.
 */
#include "icon_name.h"

#include "connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <xcb/xcb.h>

namespace platform::x11 {

void setIconName(QWidget& window, const QString& name)
{
    xcb_connection_t* connection = x11::connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    window.setWindowIconText(name);

    // A single character above 0xff, such as U+0416, ends the call here, since toLatin1() could
    // not represent it.
    const bool latin = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() <= 0xff; });
    if (!latin)
        return;
    const QByteArray bytes = name.toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.constData());
    xcb_flush(connection);
}

} // namespace platform::x11
