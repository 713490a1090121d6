// Writes the program's icon: a 766-byte, 32 x 32, 16-colour ICO file with no
// transparent pixel, and the same image as a PNG for the desktop's icon theme.
//
//   make_icon OUT.ico OUT.png

#include <QByteArray>
#include <QFile>
#include <QImage>

#include <array>
#include <cstdio>

#include "tools/icon_art.h"

namespace {

using tools::icon_art::pixel;
using tools::icon_art::size;

// The standard 16-colour palette, in the order of its indices.
constexpr std::array<QRgb, 16> palette {
    qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
    qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
    qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

void put8(QByteArray& out, int value) { out.append(char(value)); }

void put16(QByteArray& out, int value)
{
    put8(out, value & 0xFF);
    put8(out, (value >> 8) & 0xFF);
}

void put32(QByteArray& out, int value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

QByteArray icoFile()
{
    constexpr int colourBytes = size * size / 2;
    constexpr int maskBytes = size * size / 8;
    constexpr int imageBytes = 40 + 4 * 16 + colourBytes + maskBytes;

    QByteArray ico;
    put16(ico, 0); // reserved
    put16(ico, 1); // an icon, not a cursor
    put16(ico, 1); // one image
    put8(ico, size);
    put8(ico, size);
    put8(ico, 16); // colours
    put8(ico, 0);
    put16(ico, 0); // planes and bits per pixel: taken from the bitmap header
    put16(ico, 0);
    put32(ico, imageBytes);
    put32(ico, 22); // the image follows this header and its one entry

    put32(ico, 40);
    put32(ico, size);
    put32(ico, 2 * size); // the colour rows and the mask rows together
    put16(ico, 1);
    put16(ico, 4);
    put32(ico, 0); // no compression
    put32(ico, colourBytes + maskBytes);
    put32(ico, 0);
    put32(ico, 0);
    put32(ico, 0);
    put32(ico, 0);

    for (const QRgb colour : palette) {
        put8(ico, qBlue(colour));
        put8(ico, qGreen(colour));
        put8(ico, qRed(colour));
        put8(ico, 0);
    }
    // Bottom row first; the left pixel of each pair in the high four bits.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; x += 2)
            put8(ico, pixel(x, y) << 4 | pixel(x + 1, y));
    // All mask bits 0: every pixel is opaque, the black ground included.
    ico.append(maskBytes, '\0');
    return ico;
}

QImage pngImage()
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, palette[size_t(pixel(x, y))]);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon OUT.ico OUT.png\n");
        return 2;
    }
    const QByteArray ico = icoFile();
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    if (!pngImage().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
