#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// The icon in a resource, as a QIcon that hands out its one image as it is.
// Qt's own file icons keep their scaled copies in the pixmap cache, whose
// flush timer would wake the idle program once after half a minute.
QIcon loadIcon(const QString& resource);

} // namespace platform
