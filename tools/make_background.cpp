// Draws the window's background picture and writes it as a baseline JPEG.
//
//   make_background FONT.ttf OUT.jpg
//
// FONT is the sans-serif face of the watermark (we use Debian's
// /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf). The glyphs are
// filled as outlines, so neither hinting nor fontconfig's settings change the
// result: the same font file and Qt give the same bytes on every run.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h> // the marker codes

#include "jpeg_reference/jpeg_reference.h"

namespace {

constexpr int pictureWidth = 587;
constexpr int pictureHeight = 404;
constexpr int tileWidth = 208;
constexpr int tileHeight = 153;
constexpr int quality = 92;

constexpr QRgb ground = qRgb(0, 0, 128);
constexpr QRgb lines = qRgb(10, 55, 155);
constexpr QRgb watermark = qRgb(0, 64, 128);

// Where each symbol may put ink, in tile pixels, both edges inclusive.
struct Box {
    const char* name;
    int left, top, right, bottom;
};
constexpr std::array<Box, 5> boxes { {
    { "transistor", 6, 12, 49, 74 },
    { "inductor", 67, 6, 144, 13 },
    { "resistor", 140, 86, 200, 99 },
    { "diode", 76, 120, 135, 144 },
    { "capacitor", 163, 120, 193, 143 },
} };

// The watermark's baseline, from the start of its first letter to the end of
// its last; the end lies past the tile's right edge.
const QPointF baselineStart(12, 127);
const QPointF baselineEnd(215, 6);
constexpr qreal capitalHeight = 17;

QImage transparentTile()
{
    QImage layer(tileWidth, tileHeight, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

// Leads and bars lie on whole pixels, so that a 2-px line covers exactly two
// rows or columns instead of three blurred ones.
void drawSymbols(QPainter& p)
{
    p.setPen(QPen(QColor(lines), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    // Transistor: base from the left, bar, collector and emitter turning into
    // vertical leads; the arrow on the upper diagonal points away from the bar.
    p.drawEllipse(QPointF(31, 43), 15, 15);
    p.drawLine(QPointF(6, 43), QPointF(24, 43));
    p.drawLine(QPointF(24, 33), QPointF(24, 53));
    p.drawPolyline(QPolygonF({ { 24, 38 }, { 36, 30 }, { 36, 12 } }));
    p.drawPolyline(QPolygonF({ { 24, 48 }, { 36, 56 }, { 36, 74 } }));
    const QPointF along = QPointF(12, -8) / std::hypot(12.0, 8.0);
    const QPointF across(-along.y(), along.x());
    const QPointF tip = QPointF(24, 38) + along * 12;
    p.setBrush(QColor(lines));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({ tip, tip - along * 6 + across * 3.5, tip - along * 6 - across * 3.5 }));
    p.setPen(QPen(QColor(lines), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);

    // Inductor: four arcs open downwards between two leads.
    QPainterPath coil(QPointF(67, 12));
    coil.lineTo(78, 12);
    for (int i = 0; i < 4; ++i)
        coil.arcTo(QRectF(78 + 14 * i, 7, 14, 10), 180, -180);
    coil.lineTo(144, 12);
    p.drawPath(coil);

    // Resistor: a rectangle between two leads.
    p.drawRect(QRectF(155, 87, 30, 10));
    p.drawLine(QPointF(140, 92), QPointF(155, 92));
    p.drawLine(QPointF(185, 92), QPointF(200, 92));

    // Diode: a triangle pointing right against a bar.
    p.drawLine(QPointF(76, 132), QPointF(96, 132));
    p.drawPolygon(QPolygonF({ { 96, 121 }, { 96, 143 }, { 115, 132 } }));
    p.drawLine(QPointF(115, 121), QPointF(115, 143));
    p.drawLine(QPointF(115, 132), QPointF(135, 132));

    // Capacitor: two plates with leads.
    p.drawLine(QPointF(163, 131), QPointF(175, 131));
    p.drawLine(QPointF(175, 121), QPointF(175, 142));
    p.drawLine(QPointF(181, 121), QPointF(181, 142));
    p.drawLine(QPointF(181, 131), QPointF(193, 131));
}

// The word, spaced out along the baseline. It is drawn once for each
// neighbouring tile as well, so that the part that runs past an edge comes
// back in at the opposite edge and the repeated tiles join up.
bool drawWatermark(QPainter& p, const QString& fontFile)
{
    const QRawFont probe(fontFile, 100, QFont::PreferNoHinting);
    if (!probe.isValid() || probe.capHeight() <= 0)
        return false;
    const QRawFont font(fontFile, 100 * capitalHeight / probe.capHeight(), QFont::PreferNoHinting);
    const QString word = QStringLiteral("Омничи");
    const QList<quint32> glyphs = font.glyphIndexesForString(word);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    if (glyphs.size() != word.size() || glyphs.contains(0))
        return false;

    const QPointF run = baselineEnd - baselineStart;
    const qreal length = std::hypot(run.x(), run.y());
    qreal natural = 0;
    for (const QPointF& advance : advances)
        natural += advance.x();
    const qreal gap = (length - natural) / qreal(glyphs.size() - 1);

    QPainterPath text;
    qreal x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        text.addPath(font.pathForGlyph(glyphs[i]).translated(x, 0));
        x += advances[i].x() + gap;
    }
    QTransform onBaseline;
    onBaseline.translate(baselineStart.x(), baselineStart.y());
    onBaseline.rotateRadians(std::atan2(run.y(), run.x()));
    text = onBaseline.map(text);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(watermark));
    for (int dy = -tileHeight; dy <= tileHeight; dy += tileHeight)
        for (int dx = -tileWidth; dx <= tileWidth; dx += tileWidth)
            p.drawPath(text.translated(dx, dy));
    return true;
}

bool inside(const Box& box, int x, int y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// Every symbol keeps to its box, and the watermark touches none of them.
bool checkLayers(const QImage& symbols, const QImage& text)
{
    bool good = true;
    for (int y = 0; y < tileHeight; ++y)
        for (int x = 0; x < tileWidth; ++x) {
            const Box* box = nullptr;
            for (const Box& candidate : boxes)
                if (inside(candidate, x, y))
                    box = &candidate;
            if (qAlpha(symbols.pixel(x, y)) != 0 && !box) {
                std::fprintf(stderr, "symbol ink outside every box at %d, %d\n", x, y);
                good = false;
            }
            if (qAlpha(text.pixel(x, y)) != 0 && box) {
                std::fprintf(stderr, "watermark inside the %s's box at %d, %d\n", box->name, x, y);
                good = false;
            }
        }
    return good;
}

QImage tiled(const QImage& tile)
{
    QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < pictureHeight; y += tileHeight)
        for (int x = 0; x < pictureWidth; x += tileWidth)
            p.drawImage(x, y, tile);
    return picture;
}

void put16(QByteArray& out, quint16 value, bool bigEndian)
{
    const char hi = char(value >> 8), lo = char(value & 0xFF);
    out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
}

void put32(QByteArray& out, quint32 value, bool bigEndian)
{
    put16(out, quint16(bigEndian ? value >> 16 : value & 0xFFFF), bigEndian);
    put16(out, quint16(bigEndian ? value & 0xFFFF : value >> 16), bigEndian);
}

// One TIFF directory entry; values of more than 4 bytes go after the IFD.
struct Field {
    quint16 tag;
    quint16 type;
    quint32 count;
    QByteArray value;
};

enum : quint16 { tiffUndefined = 7, tiffShort = 3, tiffLong = 4, tiffRational = 5 };

Field shortField(quint16 tag, quint16 value)
{
    QByteArray bytes;
    put16(bytes, value, false);
    return { tag, tiffShort, 1, bytes };
}

Field longField(quint16 tag, quint32 value)
{
    QByteArray bytes;
    put32(bytes, value, false);
    return { tag, tiffLong, 1, bytes };
}

Field rationalField(quint16 tag, quint32 numerator, quint32 denominator)
{
    QByteArray bytes;
    put32(bytes, numerator, false);
    put32(bytes, denominator, false);
    return { tag, tiffRational, 1, bytes };
}

Field bytesField(quint16 tag, const QByteArray& bytes)
{
    return { tag, tiffUndefined, quint32(bytes.size()), bytes };
}

qsizetype ifdSize(const std::vector<Field>& fields)
{
    qsizetype size = 2 + 12 * qsizetype(fields.size()) + 4;
    for (const Field& field : fields)
        if (field.value.size() > 4)
            size += field.value.size();
    return size;
}

void appendIfd(QByteArray& tiff, const std::vector<Field>& fields, quint32 next)
{
    quint32 data = quint32(tiff.size() + 2 + 12 * qsizetype(fields.size()) + 4);
    QByteArray values;
    put16(tiff, quint16(fields.size()), false);
    for (const Field& field : fields) {
        put16(tiff, field.tag, false);
        put16(tiff, field.type, false);
        put32(tiff, field.count, false);
        if (field.value.size() <= 4) {
            tiff.append(field.value.leftJustified(4, '\0'));
        } else {
            put32(tiff, data + quint32(values.size()), false);
            values.append(field.value);
        }
    }
    put32(tiff, next, false);
    tiff.append(values);
}

// A minimal Exif block: resolution and the Exif version in IFD0 and its Exif
// IFD, and a JPEG thumbnail in IFD1. Offsets count from the TIFF header.
QByteArray exif(const QByteArray& thumbnail)
{
    std::vector<Field> ifd0 {
        rationalField(0x011A, 300, 1), // XResolution
        rationalField(0x011B, 300, 1), // YResolution
        shortField(0x0128, 2), // ResolutionUnit: inches
        shortField(0x0213, 1), // YCbCrPositioning: centred
        longField(0x8769, 0), // Exif IFD, filled in below
    };
    const std::vector<Field> exifIfd {
        bytesField(0x9000, "0231"), // ExifVersion
        bytesField(0x9101, QByteArray("\1\2\3\0", 4)), // ComponentsConfiguration: Y Cb Cr
        bytesField(0xA000, "0100"), // FlashpixVersion
        shortField(0xA001, 1), // ColorSpace: sRGB
        longField(0xA002, pictureWidth), // PixelXDimension
        longField(0xA003, pictureHeight), // PixelYDimension
    };
    std::vector<Field> ifd1 {
        shortField(0x0103, 6), // Compression: JPEG
        rationalField(0x011A, 72, 1),
        rationalField(0x011B, 72, 1),
        shortField(0x0128, 2),
        longField(0x0201, 0), // JPEGInterchangeFormat, filled in below
        longField(0x0202, quint32(thumbnail.size())), // JPEGInterchangeFormatLength
    };
    const quint32 ifd0At = 8;
    const auto exifAt = quint32(ifd0At + ifdSize(ifd0));
    const auto ifd1At = quint32(exifAt + ifdSize(exifIfd));
    const auto thumbnailAt = quint32(ifd1At + ifdSize(ifd1));
    ifd0.back() = longField(0x8769, exifAt);
    ifd1[4] = longField(0x0201, thumbnailAt);

    QByteArray tiff("II*\0", 4);
    put32(tiff, ifd0At, false);
    appendIfd(tiff, ifd0, ifd1At);
    appendIfd(tiff, exifIfd, 0);
    appendIfd(tiff, ifd1, 0);
    tiff.append(thumbnail);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Photoshop's image resources: one 8BIM block, the resolution (0x03ED) in
// pixels per inch, fixed point 16.16.
QByteArray photoshop()
{
    QByteArray resolution;
    for (int axis = 0; axis < 2; ++axis) {
        put32(resolution, 300u << 16, true);
        put16(resolution, 1, true); // shown in pixels per inch
        put16(resolution, 1, true); // sizes shown in inches
    }
    QByteArray block("Photoshop 3.0\0" "8BIM", 18);
    put16(block, 0x03ED, true);
    block.append("\0\0", 2); // empty name, padded to an even length
    put32(block, quint32(resolution.size()), true);
    return block + resolution;
}

QByteArray xmp()
{
    return QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
        + "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
          " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
          "  <rdf:Description rdf:about=\"\"\n"
          "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
          "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\">\n"
          "   <dc:format>image/jpeg</dc:format>\n"
          "   <tiff:XResolution>300/1</tiff:XResolution>\n"
          "   <tiff:YResolution>300/1</tiff:YResolution>\n"
          "   <tiff:ResolutionUnit>2</tiff:ResolutionUnit>\n"
          "  </rdf:Description>\n"
          " </rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"r\"?>";
}

// The colour-transform segment that libjpeg itself would write: version 100,
// no flags, transform 1 (Y Cb Cr).
QByteArray adobe()
{
    return QByteArray("Adobe\0\x64\0\0\0\0\1", 12);
}

struct Segment {
    unsigned char marker;
    QByteArray payload; // without the length
};

// libjpeg writes one DQT and one DHT segment per table, and DRI after the
// Huffman tables. We want one DQT holding both quantisation tables, the frame,
// DRI, and one DHT holding all four Huffman tables, in that order; the scan
// and its data are left as they are.
QByteArray regroupTables(const QByteArray& jpeg)
{
    std::vector<Segment> appSegments;
    QByteArray dqt, sof, dri, dht;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xDA)
            break;
        const int length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
        const QByteArray payload = jpeg.mid(at + 4, length - 2);
        if (marker >= 0xE0 && marker <= 0xEF)
            appSegments.push_back({ marker, payload });
        else if (marker == 0xDB)
            dqt += payload;
        else if (marker == 0xC0)
            sof = payload;
        else if (marker == 0xDD)
            dri = payload;
        else if (marker == 0xC4)
            dht += payload;
        else
            return {};
        at += 2 + length;
    }
    if (sof.isEmpty() || dri.isEmpty() || at + 2 > jpeg.size())
        return {};

    QByteArray out("\xFF\xD8", 2);
    const auto append = [&out](unsigned char marker, const QByteArray& payload) {
        out.append('\xFF').append(char(marker));
        put16(out, quint16(payload.size() + 2), true);
        out.append(payload);
    };
    for (const Segment& segment : appSegments)
        append(segment.marker, segment.payload);
    append(0xDB, dqt);
    append(0xC0, sof);
    append(0xDD, dri);
    append(0xC4, dht);
    return out + jpeg.mid(at);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_background FONT.ttf OUT.jpg\n");
        return 2;
    }

    QImage symbols = transparentTile();
    QImage text = transparentTile();
    {
        QPainter p(&symbols);
        p.setRenderHint(QPainter::Antialiasing);
        drawSymbols(p);
    }
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::Antialiasing);
        if (!drawWatermark(p, QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "%s: not a font with the watermark's letters\n", argv[1]);
            return 1;
        }
    }
    if (!checkLayers(symbols, text))
        return 1;

    QImage tile(tileWidth, tileHeight, QImage::Format_RGB32);
    tile.fill(ground);
    {
        QPainter p(&tile);
        p.drawImage(0, 0, text);
        p.drawImage(0, 0, symbols);
    }
    const QImage picture = tiled(tile);

    jpeg_reference::Encoding thumbnail;
    thumbnail.jfif = false;
    thumbnail.quality = 75;
    thumbnail.lumaH = thumbnail.lumaV = 2;
    const QByteArray thumbnailBytes = jpeg_reference::encode(
        picture.scaled(160, 110, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), thumbnail);

    jpeg_reference::Encoding main;
    main.dotsPerInch = 300;
    main.quality = quality;
    main.restartRows = 1;
    main.markers = {
        { JPEG_APP0 + 1, exif(thumbnailBytes) },
        { JPEG_APP0 + 13, photoshop() },
        { JPEG_APP0 + 1, xmp() },
        { JPEG_APP0 + 14, adobe() },
    };
    const QByteArray jpeg = regroupTables(jpeg_reference::encode(picture, main));
    if (jpeg.isEmpty()) {
        std::fprintf(stderr, "libjpeg wrote segments we did not expect\n");
        return 1;
    }

    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
