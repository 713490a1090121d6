#include "out_of_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

const char* name = "resistor";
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

bool isOutOfMemory(const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& e) {
        // What std::thread throws when the new thread's stack cannot be had.
        return e.code() == std::errc::resource_unavailable_try_again;
    } catch (...) {
    }
    return false;
}

void onTerminate()
{
    if (const std::exception_ptr exception = std::current_exception(); exception && isOutOfMemory(exception))
        exitOutOfMemory();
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
    // Threads can run out together (the main thread and Qt's D-Bus thread
    // alike): the first one says so and ends the process, the others wait
    // for that end, so that the line is written once.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            pause();
    writeAll(name);
    writeAll(": out of memory\n");
    _exit(1);
}

} // namespace platform
