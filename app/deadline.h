#pragma once

#include <string>

namespace app {

// A bound on the waits inside libraries that set none: xcb_connect() reads
// the server's greeting for as long as it takes, and a file that never ends
// (a FIFO where Xlib looks for the X resources, libXcursor for the cursor
// theme, glibc for a locale) holds the thread that opens it for good, as it
// does in any program.
//
// While a Deadline lives, the process ends with its line (the program's
// name first) and exit code 1 once the main thread has gone `seconds`
// without running: each time that much has passed, the CPU time the thread
// has used since is looked at, so that a start made slow by a loaded machine
// or by valgrind goes on. A Deadline made while another lives stands in for
// it until it ends; the other then counts from there again. Only the thread
// that made the first one may make or end one.
class Deadline {
public:
    Deadline(const std::string& line, unsigned seconds);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Ends it before its scope does; ending it again does nothing.
    void end();

private:
    Deadline* m_outer = nullptr;
    std::string m_line;
    unsigned m_seconds;
    bool m_ended = false;
};

// The start's own, from its first step until the window is shown: ten
// seconds, longer than the bounded waits inside it (the display's greeting,
// the buses' answers) put together.
Deadline startDeadline(const char* programName);

} // namespace app
