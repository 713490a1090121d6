#pragma once

#include <string>

namespace platform {

// Qt talks to the session bus synchronously during start-up (for the
// accessibility bridge) and waits for ever on a bus that accepts the
// connection but never answers, as a stuck dbus-daemon does. This asks the
// bus the first question of every connection, its authentication, and waits
// a bounded time for the answer. When none comes, Qt is pointed at no bus at
// all, so that the window shows without accessibility, and the returned line
// says so; otherwise the line is empty and nothing changes.
//
// Only local (unix:path= and unix:abstract=) addresses are asked; others are
// left to Qt as they are.
std::string avoidSilentSessionBus(int timeoutMs = 2000);

} // namespace platform
