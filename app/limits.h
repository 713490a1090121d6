#pragma once

#include <cstddef>
#include <string>

namespace app {

// The start needs a number of file descriptors at once (the display, the
// buses, the event loop's wake-up pipes, each plugin file as Qt reads it).
// Short of them, Qt fails half-way with messages that blame the
// installation, or GLib ends the process by SIGTRAP. Checked before anything
// is opened: returns an empty string when there are enough free, else the
// line (without the program's name) that says what is missing.
std::string checkFileDescriptors();

// A thread's stack as glibc gives it under the usual stack limit (ulimit -s
// 8192, the kernel's and Debian's default): 8 MiB of address space.
inline constexpr std::size_t usualThreadStack = std::size_t(8) << 20;

// Every thread allocates from the one heap: glibc would give each new thread
// an arena of its own, up to 64 MiB of address space apiece, as long as the
// limit on address space (ulimit -v) lets it, so that the start would take
// whatever the limit leaves and run short at any later step.
void shareOneHeap();

// Whether the limit on address space (ulimit -v) leaves room for the rest of
// the start: the stacks of the threads to come and the heap the window
// needs. Short of it, the start would fail part-way where no report can
// come: xcb, out of memory for an answer of the X server's, closes the
// connection without waking the thread that waits for that answer (the
// start hangs), and GLib aborts. Checked before any thread starts; the room
// is mapped, never touched, and given back.
bool addressSpaceSuffices();

} // namespace app
