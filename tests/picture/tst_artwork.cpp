// The artwork committed in resources/: the background JPEG's layout and clean
// decode, the icon file's bytes, and the PNG of the same icon.

#include "jpeg_fixtures.h"
#include "picture/jpeg_image.h"

#include <QFile>
#include <QPainter>
#include <QTest>

#include "picture/icon.h"
#include "tools/icon_art.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Gives an empty array when the file cannot be opened, so a missing resource shows up as a failed
// check in the test that reads it.
QByteArray resource(const char* name)
{
    QFile file(QStringLiteral(RESOURCES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JPEG stores its numbers high byte first: 01 94 gives 404. The casts matter where char is signed,
// since 0x94 would otherwise turn negative and spoil the upper bits. The caller must see to it
// that both bytes exist.
int be16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
}

// Reads a little-endian number of up to four bytes, as TIFF and ICO hold them here. The loop
// starts at the highest byte: E8 02 00 00 gives 0x2E8 = 744. Nothing checks the range, so callers
// test the size or signature first.
quint32 le(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The payload leaves out both the marker and the two length bytes.
struct Segment {
    int marker;
    QByteArray payload;
};

// The segments from SOI up to and including SOS, and where the scan starts.
std::vector<Segment> headerSegments(const QByteArray& jpeg, qsizetype* scanStart)
{
    std::vector<Segment> segments;
    // SOI is two bytes with no length field, so the walk starts behind it.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        const int length = be16(jpeg, at + 2);
        // The stored length counts its own two bytes but not the marker. A length of 4 therefore
        // means 2 bytes of payload and a step of 6 to the next marker.
        segments.push_back({ marker, jpeg.mid(at + 4, length - 2) });
        at += 2 + length;
        // Entropy-coded data follows SOS and has no length to step over, so `at` now stands on the
        // first byte of the scan.
        if (marker == 0xDA)
            break;
    }
    *scanStart = at;
    return segments;
}

QString segmentName(const Segment& segment)
{
    switch (segment.marker) {
    case 0xC0: return QStringLiteral("SOF0");
    case 0xC4: return QStringLiteral("DHT");
    case 0xDA: return QStringLiteral("SOS");
    case 0xDB: return QStringLiteral("DQT");
    case 0xDD: return QStringLiteral("DRI");
    case 0xE1:
        // Exif and XMP share marker 0xE1, and only the start of the payload tells them apart. The
        // explicit sizes keep the NUL bytes, at which a plain C string would end.
        if (segment.payload.startsWith(QByteArray("Exif\0\0", 6)))
            return QStringLiteral("APP1 Exif");
        if (segment.payload.startsWith(QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)))
            return QStringLiteral("APP1 XMP");
        return QStringLiteral("APP1");
    }
    // 0xEE, for example, becomes APP14.
    if (segment.marker >= 0xE0 && segment.marker <= 0xEF)
        return QStringLiteral("APP%1").arg(segment.marker - 0xE0);
    // Any other marker appears in hexadecimal, so a failed comparison of names still shows which
    // one it was.
    return QString::number(segment.marker, 16);
}

// The first segment called `name`, or an empty one.
Segment find(const std::vector<Segment>& segments, const QString& name)
{
    for (const Segment& segment : segments)
        if (segmentName(segment) == name)
            return segment;
    // With an empty payload a missing segment fails the caller's comparison instead of needing a
    // check of its own.
    return { 0, {} };
}

} // namespace

// The background tests walk the JPEG's segments with headerSegments() and pick single ones with
// find(), or hand the whole file to a decoder. The icon tests use fixed offsets into the ICO file,
// and compare decoded pixels with the generator's art, with the PNG and with Qt's own reader.
class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void backgroundSegments();
    void backgroundFrameAndTables();
    void backgroundRestartMarkers();
    void backgroundDecodesWithoutWarning();
    void backgroundExifThumbnail();
    void iconFileLayout();
    void iconPixels();
    void pngIsTheIcon();
    void iconDecodesAsQtReadsIt_data();
    void iconDecodesAsQtReadsIt();
};

void TestArtwork::backgroundSegments()
{
    const QByteArray jpeg = resource("background.jpg");
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    qsizetype scan = 0;
    QStringList names;
    for (const Segment& segment : headerSegments(jpeg, &scan))
        names << segmentName(segment);
    // The whole list is compared, so an added, lost or moved segment fails too.
    QCOMPARE(names,
        QStringList({ "APP0", "APP1 Exif", "APP13", "APP1 XMP", "APP14", "DQT", "SOF0", "DRI", "DHT", "SOS" }));
}

void TestArtwork::backgroundFrameAndTables()
{
    const QByteArray jpeg = resource("background.jpg");
    qsizetype scan = 0;
    const auto segments = headerSegments(jpeg, &scan);

    // JFIF 1.02, 300 by 300 dots per inch, no thumbnail.
    QCOMPARE(find(segments, "APP0").payload, QByteArray("JFIF\0\1\2\1\x01\x2C\x01\x2C\0\0", 14));
    // Version 100, no flags, transform 1: Y Cb Cr.
    QCOMPARE(find(segments, "APP14").payload, QByteArray("Adobe\0\x64\0\0\0\0\1", 12));
    // 18 bytes: 13 characters, a NUL and the four of 8BIM.
    QVERIFY(find(segments, "APP13").payload.startsWith(QByteArray("Photoshop 3.0\0" "8BIM", 18)));

    // Baseline, 8-bit, 587 by 404, components 1, 2, 3 at 1 by 1, Y on table 0.
    QCOMPARE(find(segments, "SOF0").payload,
        QByteArray("\x08\x01\x94\x02\x4B\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15));

    // Two 8-bit quantisation tables, 0 and 1.
    const QByteArray dqt = find(segments, "DQT").payload;
    // A table takes 65 bytes: one for precision and number, then 64 values. The second one thus
    // begins at 65.
    QCOMPARE(dqt.size(), 2 * 65);
    QCOMPARE(int(dqt[0]), 0x00);
    QCOMPARE(int(dqt[65]), 0x01);

    // Four Huffman tables: DC 0, AC 0, DC 1, AC 1 in whatever order.
    const QByteArray dht = find(segments, "DHT").payload;
    QList<int> classesAndIds;
    // Tables lie one after another in the segment: a byte with the class in its high half and the
    // number in its low half, 16 counts of codes by length, then one byte a code. A table with 12
    // codes takes 17 + 12 = 29 bytes.
    for (qsizetype at = 0; at < dht.size();) {
        classesAndIds << static_cast<unsigned char>(dht[at]);
        int codes = 0;
        for (int length = 1; length <= 16; ++length)
            codes += static_cast<unsigned char>(dht[at + length]);
        at += 17 + codes;
    }
    // Sorting makes the check independent of the order in the file.
    std::sort(classesAndIds.begin(), classesAndIds.end());
    QCOMPARE(classesAndIds, QList<int>({ 0x00, 0x01, 0x10, 0x11 }));

    // One MCU row of 74 MCUs a restart interval.
    QCOMPARE(find(segments, "DRI").payload, QByteArray("\x00\x4A", 2));
    // One interleaved scan: Y on tables 0, Cb and Cr on tables 1.
    QCOMPARE(find(segments, "SOS").payload, QByteArray("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10));
}

void TestArtwork::backgroundRestartMarkers()
{
    const QByteArray jpeg = resource("background.jpg");
    qsizetype scan = 0;
    headerSegments(jpeg, &scan);
    QList<int> markers;
    // Within the scan an 0xFF data byte is followed by a stuffed 0, so an 0xFF before anything
    // else starts a marker.
    for (qsizetype at = scan; at + 1 < jpeg.size(); ++at)
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && jpeg[at + 1] != 0)
            markers << static_cast<unsigned char>(jpeg[at + 1]);
    // 404 rows make 51 rows of 8-row MCUs, the last one partly filled. A restart marker stands
    // between neighbours, which gives 50, and EOI is the 51st.
    QCOMPARE(markers.size(), 51);
    // Restart markers count from 0xD0 to 0xD7 and begin again: number 8 is 0xD0, and the last,
    // number 49, is 0xD1.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(markers[i], 0xD0 + i % 8);
    QCOMPARE(markers.back(), 0xD9);
}

void TestArtwork::backgroundDecodesWithoutWarning()
{
    const QByteArray jpeg = resource("background.jpg");
    // Without libjpeg's colour map, to match the RGB32 bitmap expected at depth 24.
    const fixtures::Decoded bare = fixtures::bareDecode(jpeg, false);
    QCOMPARE(bare.errorCode, 0);
    QCOMPARE(bare.warnings, 0);
    QCOMPARE(bare.image.size(), QSize(587, 404));

    picture::JpegImage picture(jpeg, 24);
    QCOMPARE(QSize(picture.width(), picture.height()), QSize(587, 404));
    // The canvas is there only because drawing sets off the decode; what gets compared is the
    // picture's own bitmap.
    QImage canvas(587, 404, QImage::Format_RGB32);
    QPainter painter(&canvas);
    picture.draw(painter, {});
    painter.end();
    QCOMPARE(fixtures::difference(picture.bitmap(), bare.image, 404), QString());

    // Navy ground, one tile of 208 by 153 repeated from the top-left corner.
    for (const QPoint at : { QPoint(60, 40), QPoint(60 + 208, 40), QPoint(60, 40 + 153), QPoint(60 + 416, 40 + 306) }) {
        const QRgb pixel = bare.image.pixel(at);
        // JPEG is lossy, so the ground may be off by 3 a channel from navy (0, 0, 128).
        QVERIFY2(qRed(pixel) <= 3 && qGreen(pixel) <= 3 && std::abs(qBlue(pixel) - 128) <= 3,
            qPrintable(QStringLiteral("%1 at %2, %3").arg(pixel, 0, 16).arg(at.x()).arg(at.y())));
    }
}

void TestArtwork::backgroundExifThumbnail()
{
    const QByteArray jpeg = resource("background.jpg");
    qsizetype scan = 0;
    const auto segments = headerSegments(jpeg, &scan);
    // Offsets in the TIFF data count from its own start, behind the six bytes of the Exif
    // signature.
    const QByteArray tiff = find(segments, "APP1 Exif").payload.mid(6);
    // II marks little-endian data, which is what le() reads.
    QVERIFY(tiff.startsWith(QByteArray("II*\0", 4)));

    // IFD0, then the IFD it links to, which holds the thumbnail.
    const quint32 ifd0 = le(tiff, 4, 4);
    // An IFD is a two-byte count, 12 bytes an entry, then the offset of the next IFD. One at 8
    // with 10 entries would have that link at 8 + 2 + 120 = 130. A link of 0 ends the chain.
    const quint32 ifd1 = le(tiff, ifd0 + 2 + 12 * le(tiff, ifd0, 2), 4);
    QVERIFY(ifd1 != 0);
    quint32 offset = 0, length = 0;
    for (quint32 i = 0, n = le(tiff, ifd1, 2); i < n; ++i) {
        const quint32 entry = ifd1 + 2 + 12 * i;
        // Tag 0x0201 gives the thumbnail's offset and 0x0202 its length; the value sits in the
        // last four of the entry's 12 bytes.
        if (le(tiff, entry, 2) == 0x0201)
            offset = le(tiff, entry + 8, 4);
        if (le(tiff, entry, 2) == 0x0202)
            length = le(tiff, entry + 8, 4);
    }
    QVERIFY(offset != 0 && length != 0);
    QVERIFY(offset + length <= quint32(tiff.size()));
    // The thumbnail is a complete JPEG stream, so the same reference decode can read it.
    const fixtures::Decoded thumbnail = fixtures::bareDecode(tiff.mid(offset, length), false);
    QCOMPARE(thumbnail.errorCode, 0);
    QCOMPARE(thumbnail.warnings, 0);
    QCOMPARE(thumbnail.image.size(), QSize(160, 110));
}

void TestArtwork::iconFileLayout()
{
    const QByteArray ico = resource("resistor.ico");
    // 22 bytes of file header and entry, 40 of bitmap header, 64 of palette, 512 of pixels and 128
    // of mask make 766. The entry's 744 is this less the first 22, and the bitmap header's 640 is
    // pixels and mask together.
    QCOMPARE(ico.size(), 766);
    struct Field {
        int offset, size;
        quint32 value;
    };
    const Field fields[] = {
        // the file header and its one entry
        { 0, 2, 0 }, { 2, 2, 1 }, { 4, 2, 1 }, { 6, 1, 32 }, { 7, 1, 32 }, { 8, 1, 16 }, { 9, 1, 0 },
        { 10, 2, 0 }, { 12, 2, 0 }, { 14, 4, 744 }, { 18, 4, 22 },
        // BITMAPINFOHEADER: 32 by 64 (colour and mask rows), 4 bits, uncompressed
        { 22, 4, 40 }, { 26, 4, 32 }, { 30, 4, 64 }, { 34, 2, 1 }, { 36, 2, 4 }, { 38, 4, 0 },
        { 42, 4, 640 }, { 46, 4, 0 }, { 50, 4, 0 }, { 54, 4, 0 }, { 58, 4, 0 },
    };
    for (const Field& field : fields)
        QVERIFY2(le(ico, field.offset, field.size) == field.value, qPrintable(QStringLiteral("offset %1").arg(field.offset)));

    // Entries are blue, green, red and a zero byte, so 0000ff00 is red.
    const QByteArray palette = QByteArray::fromHex(
        "00000000" "00008000" "00800000" "00808000" "80000000" "80008000" "80800000" "c0c0c000"
        "80808000" "0000ff00" "00ff0000" "00ffff00" "ff000000" "ff00ff00" "ffff0000" "ffffff00");
    QCOMPARE(ico.mid(62, 64), palette);
    // A mask of zeros leaves the whole icon opaque.
    QCOMPARE(ico.mid(638), QByteArray(128, '\0'));
}

void TestArtwork::iconPixels()
{
    // The committed file holds the art its generator draws.
    const QByteArray ico = resource("resistor.ico");
    // Checked first because the loops index the array directly.
    QCOMPARE(ico.size(), 766);
    for (int y = 0; y < 32; ++y) {
        // Bottom row first, 16 bytes a row, the left pixel in the high bits.
        const qsizetype row = 126 + 16 * (31 - y);
        for (int x = 0; x < 32; ++x) {
            const int byte = static_cast<unsigned char>(ico[row + x / 2]);
            // Two pixels share a byte: column 11 is the low half of byte 5 in its row.
            const int pixel = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
            // Both sides are palette numbers, so the colours themselves play no part here.
            const int expected = tools::icon_art::pixel(x, y);
            QVERIFY2(pixel == expected, qPrintable(QStringLiteral("row %1, column %2").arg(y).arg(x)));
        }
    }
}

void TestArtwork::pngIsTheIcon()
{
    const QImage fromIco = QImage::fromData(resource("resistor.ico"), "ICO");
    const QImage fromPng = QImage::fromData(resource("resistor.png"), "PNG");
    QCOMPARE(fromIco.size(), QSize(32, 32));
    QCOMPARE(fromPng.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            QCOMPARE(qAlpha(fromIco.pixel(x, y)), 255); // no transparent pixel
            QCOMPARE(fromPng.pixel(x, y), fromIco.pixel(x, y));
        }
    // Fixed colours at two places, since the loop alone would pass if both files held the same
    // wrong picture.
    QCOMPARE(fromIco.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(fromIco.pixel(11, 15), qRgb(255, 0, 0));
}

void TestArtwork::iconDecodesAsQtReadsIt_data()
{
    QTest::addColumn<QByteArray>("ico");
    QTest::addColumn<bool>("decodes");
    const QByteArray ico = resource("resistor.ico");
    QTest::newRow("the committed icon") << ico << true;
    // Transparent where the mask says so: the left half of every row.
    QByteArray masked = ico;
    // A mask row is four bytes, one bit a pixel, so two bytes of 0xFF cover columns 0 to 15.
    for (int row = 0; row < 32; ++row)
        masked[638 + 4 * row] = masked[639 + 4 * row] = char(0xFF);
    QTest::newRow("half masked") << masked << true;
    // Byte 700 lies inside the mask, which starts at 638: the colours are complete, yet the icon
    // must be refused.
    QTest::newRow("cut short") << ico.left(700) << false;
    QByteArray compressed = ico;
    compressed[22 + 16] = 2; // BI_RLE4
    QTest::newRow("compressed bitmap") << compressed << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestArtwork::iconDecodesAsQtReadsIt()
{
    QFETCH(QByteArray, ico);
    QFETCH(bool, decodes);
    const QImage ours =
        picture::decodeIcon(reinterpret_cast<const uchar*>(ico.constData()), ico.size());
    // A refused icon is a null image. Such rows end here, and Qt's reader is not asked about them.
    QCOMPARE(!ours.isNull(), decodes);
    if (!decodes)
        return;
    // One common format lets the pixels be compared with their alpha.
    const QImage qts = QImage::fromData(ico, "ICO").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(ours.size(), qts.size());
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            // A transparent pixel's colour is nobody's to see.
            const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
            QVERIFY2(qAlpha(a) == qAlpha(b) && (qAlpha(a) == 0 || a == b),
                     qPrintable(QStringLiteral("(%1, %2): %3 against %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16)));
        }
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
