#pragma once

#include <QImage>
#include <cstddef>

namespace platform {

// Maps, in one call, the memory pages of a buffer that is about to be
// written from end to end, such as a decoded picture or the window's backing
// store. Left alone, a fresh buffer takes a page fault for every page the
// writing reaches, one at a time, and each fault costs more than its share
// of the single call (twice as much under the virtual machines we measured
// on). Only pages that lie wholly inside the buffer are mapped; those
// already mapped stay as they are, and no byte changes. Where the kernel
// cannot do it (before Linux 5.14) nothing happens, and the pages fault in as
// before.
void mapForWriting(const void* data, std::size_t size);

// The pixels of `image`, without detaching it from a painter that holds it.
inline void mapForWriting(const QImage& image)
{
    if (!image.isNull())
        mapForWriting(image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
}

} // namespace platform
