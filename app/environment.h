#pragma once

namespace app {

// Switches off everything in the process's environment that would change
// the window: scaling for the screen's resolution and the user's scale
// factors, a style named from outside, an input method, a global menu bar,
// the desktop's palette, fonts and style sheets, and a locale whose
// character set cannot hold the Cyrillic captions or that is not installed.
void prepareEnvironment();

} // namespace app
