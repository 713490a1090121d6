#pragma once

#include <QFont>

namespace platform {

// The two faces the window is described in. Neither is on a Linux desktop, so
// the program carries a work-alike of each and registers it at start:
// Wine's MS Sans Serif (same advance widths as the original) and Liberation
// Serif (metric twin of Times New Roman).
enum class Face {
    MsSansSerif,
    TimesNewRoman,
};

// Registers the embedded fonts with Qt; call once, after the application
// object exists. Throws base::Error if a font cannot be loaded.
void registerEmbeddedFonts();

// A font by face, character height in pixels and weight. Sizes are pixels so
// that the screen's resolution never scales them.
//
// MS Sans Serif is a bitmap face in one size (a 13-pixel cell, which serves
// 11 and 12 pixels alike) with no bold; as on the classic desktop, its bold
// is drawn twice, one pixel apart (see needsSyntheticBold).
QFont makeFont(Face face, int pixelSize, bool bold = false);

// Whether `font` asks for bold from a face that has none: its text is then
// drawn twice, one pixel apart, and is one pixel wider.
bool needsSyntheticBold(const QFont& font);

} // namespace platform
