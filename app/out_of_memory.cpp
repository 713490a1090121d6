#include "out_of_memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

#include "program_name.h"

namespace app {

namespace {

const char* name = defaultProgramName;
std::terminate_handler previousTerminate = nullptr;

void writeAll(const char* text)
{
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

enum class Shortage { None, Memory, Thread };

Shortage shortageOf(const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        return Shortage::Memory;
    } catch (const std::system_error& e) {
        // What std::thread throws when the new thread cannot be had.
        if (e.code() == std::errc::resource_unavailable_try_again)
            return Shortage::Thread;
    } catch (...) {
    }
    return Shortage::None;
}

void onTerminate()
{
    if (const std::exception_ptr exception = std::current_exception()) {
        switch (shortageOf(exception)) {
        case Shortage::Memory:
            exitOutOfMemory();
        case Shortage::Thread:
            exitNoThread();
        case Shortage::None:
            break;
        }
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

void exitOnOutOfMemory(const char* programName)
{
    name = programName;
    std::set_new_handler(exitOutOfMemory);
    previousTerminate = std::set_terminate(onTerminate);
}

void exitOutOfMemory()
{
    exitWithLine("out of memory");
}

void exitNoThread()
{
    rlimit limit{};
    // The number of processes is not limited for the superuser.
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || geteuid() == 0)
        exitOutOfMemory();
    char line[96];
    std::snprintf(line, sizeof line, "cannot start a thread: too many processes (ulimit -u %llu) or out of memory",
                  static_cast<unsigned long long>(limit.rlim_cur));
    exitWithLine(line);
}

void exitWithLine(const char* what)
{
    // Threads can run out together (the main thread and Qt's D-Bus thread
    // alike): the first one says so and ends the process, the others wait
    // for that end, so that the line is written once.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            pause();
    writeAll(name);
    writeAll(": ");
    writeAll(what);
    writeAll("\n");
    _exit(1);
}

} // namespace app
