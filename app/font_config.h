#pragma once

namespace app {

// Gives Qt a font configuration that knows no font but the two the program
// carries, with the rendering rules the window is drawn with (slight
// hinting, antialiasing where a font allows it, the default LCD filter, and
// bitmap strikes used at their own size), for the application object to
// read when it starts.
//
// The system's configuration would cost start-up its parsing and a listing
// of every installed face (thousands on a desktop), and a user's own rules
// (full hinting, sub-pixel colours) would change the window's pixels. A
// character that neither embedded face has is drawn as nothing: every text
// the window can show is covered by its face (the tests prove it).
void useEmbeddedFontsOnly();

} // namespace app
