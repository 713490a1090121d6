#include "limits.h"

#include <poll.h>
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
           + "(ulimit -n); the start needs " + std::to_string(neededFree);
}

} // namespace app
