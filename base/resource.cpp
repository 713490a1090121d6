/*
 * Hands out uncompressed resource bytes where they lie, and lets QFile read any others into an
 * array of their own.
 */
#include "resource.h"

#include <QFile>
#include <QResource>

namespace base {

QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    // QFile decompresses as it reads; a path that does not open gives an empty array.
    QFile copy(path);
    return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
}

} // namespace base
