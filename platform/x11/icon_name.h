#pragma once

class QString;
class QWidget;

namespace platform::x11 {

// Gives the window an icon name, which task bars such as icewm's show
// instead of the caption: _NET_WM_ICON_NAME in UTF-8 (Qt writes it from the
// window's icon text) and the ICCCM's WM_ICON_NAME in Latin-1 for older
// readers, which Qt leaves out. WM_ICON_NAME is left out too when the name
// is not Latin-1. Does nothing on other platforms. Creates the native window
// if it does not exist yet.
void setIconName(QWidget& window, const QString& name);

} // namespace platform::x11
