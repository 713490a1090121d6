#include "limits.h"

#include <cstddef>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace app {

namespace {

// What the start needs free at once, with room for a screen reader's bus
// and a platform theme.
constexpr rlim_t neededFree = 24;

// Only the lowest descriptors are looked at: those are what a start from a
// shell or a launcher has open.
constexpr int lookedAt = 64;

// The threads the start makes (the session bus's, Qt's D-Bus and X event
// threads) and one spare, each with the default stack.
constexpr std::size_t threadsToCome = 4;
// The heap, the plugins and the window's buffers of the rest of the start,
// whatever the screen and with the accessibility bridge on: about twice what
// such a start takes, the other half for the libraries of a later release,
// so that a start let through here does not run short at its first paint.
constexpr std::size_t heapToCome = std::size_t(16) << 20;

std::size_t defaultStackSize()
{
    // The default follows the stack limit (ulimit -s).
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) != 0)
        return usualThreadStack;
    std::size_t size = 0;
    pthread_attr_getstacksize(&defaults, &size);
    pthread_attr_destroy(&defaults);
    return size > 0 ? size : usualThreadStack;
}

} // namespace

std::string checkFileDescriptors()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {};
    // One call tells which of the lowest descriptors are open: poll marks
    // the others as invalid.
    pollfd looks[lookedAt];
    const int count = limit.rlim_cur < lookedAt ? static_cast<int>(limit.rlim_cur) : lookedAt;
    for (int fd = 0; fd < count; ++fd)
        looks[fd] = {fd, 0, 0};
    if (poll(looks, static_cast<nfds_t>(count), 0) < 0)
        return {};
    rlim_t free = limit.rlim_cur - static_cast<rlim_t>(count);
    for (int fd = 0; fd < count; ++fd)
        free += (looks[fd].revents & POLLNVAL) != 0;
    if (free >= neededFree)
        return {};
    return "too few file descriptors: " + std::to_string(free) + " free of " + std::to_string(limit.rlim_cur)
           + " (ulimit -n); the start needs " + std::to_string(neededFree);
}

void shareOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
}

bool addressSpaceSuffices()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const std::size_t needed = threadsToCome * defaultStackSize() + heapToCome;
    void* room = mmap(nullptr, needed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    munmap(room, needed);
    return true;
}

} // namespace app
