#pragma once

#include <QColor>

namespace platform {

// The named colours the window is described in. InfoBk is the one system
// colour among them (the tooltip ground) and is read when it is painted.
enum class Colour {
    Black,
    Maroon,
    Red,
    Olive,
    Yellow,
    Lime,
    Navy,
    Purple,
    Gray,
    Silver,
    White,
    InfoBk,
};

// The colour as it is to be painted now.
QColor toQColor(Colour colour);

} // namespace platform
