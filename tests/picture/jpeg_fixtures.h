#pragma once

// The test pictures: made with the libjpeg reference inside the tests, and
// the reference's decode with the picture class's settings to compare the
// class against.

#include <QByteArray>
#include <QImage>
#include <QList>

#include <QString>

#include <cstring>

#include "jpeg_reference/jpeg_reference.h"

namespace fixtures {

using jpeg_reference::Encoding;
using jpeg_reference::encode;
using jpeg_reference::segment;

// Gradients with hard edges, so that a wrong row, column or channel shows.
inline QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = (x / 5 + y / 3) % 2 == 0;
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, edge ? 220 : 30));
        }
    return image;
}

// What the reference decode with the settings of the picture's full decode
// gives, with libjpeg's colour map when asked for. Warnings are counted, not
// shown.
struct Decoded {
    QImage image; // RGB32, or Indexed8 with libjpeg's colormap; navy where not reached
    int rowsRead = 0;
    int warnings = 0;
    int errorCode = 0; // libjpeg's message code of the error that ended it
};

inline Decoded bareDecode(const QByteArray& bytes, bool quantize)
{
    jpeg_reference::Decoding decoding;
    decoding.palette = quantize;
    const jpeg_reference::Decoded bare = jpeg_reference::decode(bytes, decoding);
    return {jpeg_reference::toImage(bare), bare.rowsRead, bare.warnings, bare.errorCode};
}

// Empty when `a` and `b` hold the same bytes in their first `rows` rows, the
// alpha byte of RGB32 included.
inline QString difference(const QImage& a, const QImage& b, int rows)
{
    if (a.format() != b.format() || a.size() != b.size())
        return QStringLiteral("format or size differs");
    if (a.colorTable() != b.colorTable())
        return QStringLiteral("colour table differs");
    const auto rowBytes = static_cast<size_t>(a.width() * a.depth() / 8);
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    return {};
}

} // namespace fixtures
