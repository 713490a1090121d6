#pragma once

#include <string>

namespace app {

// The start needs a number of file descriptors at once (the display, the
// buses, the event loop's wake-up pipes, each plugin file as Qt reads it).
// Short of them, Qt fails half-way with messages that blame the
// installation, or GLib ends the process by SIGTRAP. Checked before anything
// is opened: returns an empty string when there are enough free, else the
// line (without the program's name) that says what is missing.
std::string checkFileDescriptors();

} // namespace app
