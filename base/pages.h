#pragma once

#include <QImage>
#include <cstddef>

namespace base {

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

// Maps the pixels of `image` and fills them with `pixel`, writing every page
// once. Mapped is not yet written: under virtual machines with shadow page
// tables the first write to each page of a fresh buffer still costs the host's
// part of making the page (bench/README.md has the figures). Written ahead,
// while the window manager maps the window, the first paint writes that memory
// at the memory's speed.
inline void writeAhead(QImage& image, uint pixel)
{
    mapForWriting(image);
    image.fill(pixel);
}

} // namespace base
