#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace picture {

// The icon in a resource, as a QIcon that hands out its one image as it is.
// Qt's own file icons keep their scaled copies in the pixmap cache, whose
// flush timer would wake the idle program once after half a minute.
QIcon loadIcon(const QString& resource);

// The first image of a Windows icon file with a palette (1, 4 or 8 bits per
// pixel), its mask as transparency; a null image for any other kind.
QImage decodeIcon(const uchar* data, qsizetype size);

} // namespace picture
