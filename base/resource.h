#pragma once

#include <QByteArray>
#include <QString>

namespace base {

// The bytes of a resource the binary carries, such as ":/background.jpg": in
// place, without a copy, where the build stores it uncompressed, as it
// stores every one (resources/CMakeLists.txt); else a copy. Empty when there
// is no such resource. Bytes in place live as long as the program.
QByteArray resourceBytes(const QString& path);

} // namespace base
