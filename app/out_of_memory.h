#pragma once

namespace app {

// Running out of memory ends the program with one line on stderr,
// "<program>: out of memory", and exit code 1, wherever it happens: a failed
// operator new on any thread (Qt's D-Bus thread among them), an exception
// that nothing catches, a thread that cannot be started (its stack is memory
// too, or the user's processes are at their limit). Without this the same shortage ends in std::terminate's abort, or
// surfaces as whatever Qt's next step makes of a half-done start.
//
// `programName` must live for the whole run (argv[0]'s file name does). Nothing of the process is cleaned up on the way
// out, since cleaning up would need the memory that is missing.
void exitOnOutOfMemory(const char* programName);

// Writes the line and ends the process; safe on any thread, allocates nothing.
[[noreturn]] void exitOutOfMemory();

// A thread that could not be started: the line says what ran out, the
// number of processes the user may run (`ulimit -u`) where that is limited,
// else memory (a thread's stack); exit code 1, safe on any thread.
[[noreturn]] void exitNoThread();

// "<program>: <what>" and exit code 1, written once however many threads
// come here together; allocates nothing.
[[noreturn]] void exitWithLine(const char* what);

} // namespace app
