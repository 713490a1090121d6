#pragma once

// libjpeg on its own, with the settings the picture decodes with, for holding
// the picture against: a decode whose pixels, colour map, rows reached,
// warnings and error code the picture's must match, and an encoder of small
// pictures in the encodings the picture must read. Independent of the
// picture's code by design: a fault shared by both would go unseen.

#include <QByteArray>
#include <QImage>
#include <QList>

#include <utility>
#include <vector>

namespace jpeg_reference {

struct Encoding {
    int components = 3; // 1 greyscale, 3 Y Cb Cr, 4 CMYK
    int lumaH = 1; // Y's sampling factors; chroma is always 1 by 1
    int lumaV = 1;
    bool progressive = false;
    int restartRows = 0;
    int quality = 90;
    // The JFIF header where libjpeg writes one (not for CMYK): version 1.01
    // without a density, or with `dotsPerInch` version 1.02 at that density.
    bool jfif = true;
    int dotsPerInch = 0;
    // Segments (marker, payload) written after the JFIF header, in order.
    // With any, libjpeg's own Adobe segment is left out: one of these can
    // take its place.
    std::vector<std::pair<int, QByteArray>> markers;
};

// CMYK takes the four bytes of RGBX as its inks. Also writes the window's
// background picture (tools/make_background.cpp).
QByteArray encode(const QImage& picture, const Encoding& encoding = {});

// Offset of the first marker segment `marker` (the byte after 0xFF) before
// the scan, or -1.
qsizetype segment(const QByteArray& jpeg, unsigned char marker);

struct Decoding {
    bool header = false; // the header only, no pixels
    // libjpeg's colour map: 236 colours, two passes, Floyd-Steinberg.
    bool palette = false;
    // Rows into one scanline buffer, dropped: libjpeg's own cost, no pixels
    // kept; `bgra` has it write JCS_EXT_BGRA instead of JCS_RGB.
    bool dropRows = false;
    bool bgra = false;
    // Called with the code of each trace and warning message.
    void (*onMessage)(int code) = nullptr;
};

struct Decoded {
    bool headerRead = false;
    int width = 0; // the header's
    int height = 0;
    bool grey = false;
    bool palette = false; // decoded with the colour map
    bool started = false; // jpeg_start_decompress returned: the colour map is there
    // libjpeg's rows as it wrote them, rowsRead rows of rowBytes: JCS_RGB
    // triples, grey bytes, or colour map indices.
    int rowBytes = 0;
    std::vector<unsigned char> pixels;
    QList<QRgb> colormap;
    int rowsRead = 0;
    int warnings = 0;
    int errorCode = 0; // libjpeg's message code of the error that ended it
};

// JCS_RGB (or grey, as jpeg_read_header chose it), full size, block
// smoothing, as the picture decodes.
Decoded decode(const QByteArray& bytes, const Decoding& decoding = {});

// What the picture shows where its decode did not reach: navy, the window's
// colour.
inline constexpr QRgb unreached = qRgb(0, 0, 128);

// The decoded rows in the picture's formats: RGB32, or Indexed8 with the
// colour map; `unreached` (index 0) where the decode did not reach. Null for
// a header that did not read, or a header-only run.
QImage toImage(const Decoded& decoded);

} // namespace jpeg_reference
