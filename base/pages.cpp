/*
 * Rounds a buffer inward to whole pages and has the kernel populate them for writing in one call.
 */
#include "pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace base {

void mapForWriting(const void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // With 4096-byte pages, bytes 5000 to 13000 give first 8192 and last 12288: one page.
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + size) & ~(page - 1);
    // A buffer within a single page can put last below first, and the unsigned difference would
    // wrap.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace base
