#pragma once

#include <string>
#include <string_view>

namespace app {

// Decides, before the application object exists, which display the window
// goes to, so that start-up either shows the window or fails with one clear
// line, never with Qt's abort:
//
// - the X display that DISPLAY names, whatever QT_QPA_PLATFORM says: the
//   frame's place is an X feature (a Wayland compositor places windows
//   itself);
// - only when there is no X display, the Wayland display (WAYLAND_DISPLAY,
//   or wayland-0) when Qt's Wayland plugin is installed;
// - on a 15- or 16-bit X screen the window is drawn through a 32-bit visual
//   (see display.cpp); an 8-bit screen is refused, since Qt 6 paints nothing
//   there.
//
// A display that takes the connection and then does not answer (a stopped
// server, a stale ssh forward) is waited for a few seconds; then the program
// ends with the line that says so and exit code 1, its own name first.
//
// Returns an empty string when the window can be shown, else what is wrong,
// as one line without the program's name ("cannot open the X display ":77""),
// quoting a setting's first 60 characters at most.
// `accessibilityBus` is set to the accessibility bus's address that the X
// display publishes, if any.
std::string chooseDisplay(const char* programName, std::string& accessibilityBus);

// A setting as the program's lines quote it: a value that runs on (a DISPLAY
// of thousands of characters) is cut to its first 60 characters, and control
// characters, a line break among them, which would break the one line, are
// shown as "?".
std::string quotedSetting(std::string_view value);

} // namespace app
