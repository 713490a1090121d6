/*
 * Maps the window's named colours to RGB values fixed here, except InfoBk, which is looked up in
 * classicPalette() on each call.
 */
#include "colours.h"

#include "look.h"

namespace platform {

QColor toQColor(Colour colour)
{
    switch (colour) {
    case Colour::Black: return {0, 0, 0};
    case Colour::Maroon: return {128, 0, 0};
    case Colour::Red: return {255, 0, 0};
    case Colour::Olive: return {128, 128, 0};
    case Colour::Yellow: return {255, 255, 0};
    case Colour::Lime: return {0, 255, 0};
    case Colour::Navy: return {0, 0, 128};
    case Colour::Purple: return {128, 0, 128};
    case Colour::Gray: return {128, 128, 128};
    case Colour::Silver: return {192, 192, 192};
    case Colour::White: return {255, 255, 255};
    case Colour::InfoBk: return classicPalette().color(QPalette::ToolTipBase);
    }
    // Only a value outside the enumeration gets here, and it yields an invalid QColor.
    return {};
}

} // namespace platform
