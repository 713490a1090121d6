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
// object exists. Throws platform::Error if a font cannot be loaded.
void registerEmbeddedFonts();

// A font by face, character height in pixels and weight. Sizes are pixels so
// that the screen's resolution never scales them. MS Sans Serif has no bold
// face; bold asks Qt for its emboldened rendering of the regular one.
QFont makeFont(Face face, int pixelSize, bool bold = false);

} // namespace platform
