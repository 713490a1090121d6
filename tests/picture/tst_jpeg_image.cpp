/*
 * Checks that JpegImage reads the header when constructed, decodes once on the first draw, and
 * from then on only paints the bitmap it holds. Small JPEGs are encoded on the spot, and some are
 * then damaged byte by byte. Each test follows the same course: construct, draw through
 * drawInto(), then look at decodeCount(), bitmap() and the canvas. Where pixels matter, the bitmap
 * is compared with a reference libjpeg decode of the same bytes, and rows never reached must be
 * navy.
 */
#include "jpeg_fixtures.h"
#include "base/error.h"
#include "picture/jpeg_image.h"

#include <QPainter>
#include <QTest>

#include <jerror.h>

using picture::JpegImage;

namespace {

// Unlike the navy of unreached rows, so a canvas shows whether anything was painted on it.
constexpr QRgb white = qRgb(255, 255, 255);

// Neither 37 nor 21 is a multiple of 8, so the last blocks on the right and at the bottom are only
// partly used.
QByteArray colourPicture(const fixtures::Encoding& encoding = {})
{
    return fixtures::encode(fixtures::pattern(37, 21), encoding);
}

// True as well when firstRow equals the height, as no row is left to look at.
bool allNavyFrom(const QImage& image, int firstRow)
{
    for (int y = firstRow; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != jpeg_reference::unreached)
                return false;
    return true;
}

void drawInto(JpegImage& picture, QImage& canvas, QPoint topLeft = {})
{
    // The painter ends when it goes out of scope, also when draw() throws, so the canvas can be
    // read or replaced afterwards.
    QPainter painter(&canvas);
    picture.draw(painter, topLeft);
}

QImage whiteCanvas(QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so comparisons need the fill.
    canvas.fill(white);
    return canvas;
}

// The scan's table selectors of Y name Huffman tables 2, which the file does
// not define: the header reads well, jpeg_start_decompress fails.
QByteArray missingHuffmanTable()
{
    QByteArray jpeg = colourPicture();
    const qsizetype sos = fixtures::segment(jpeg, 0xDA);
    // From the marker: two bytes of marker, two of length, the component count, the first
    // component's id, and at 6 its table selectors. 0x22 asks for DC table 2 and AC table 2.
    jpeg[sos + 6] = 0x22;
    return jpeg;
}

// A second frame header after the scan: every row decodes, then
// jpeg_finish_decompress fails on it.
QByteArray secondFrameAfterScan()
{
    QByteArray jpeg = colourPicture();
    const qsizetype sof = fixtures::segment(jpeg, 0xC0);
    const int length = static_cast<unsigned char>(jpeg[sof + 2]) << 8 | static_cast<unsigned char>(jpeg[sof + 3]);
    // The stored length leaves out the marker, hence 2 + length for the whole segment. It goes in
    // just before the two bytes of EOI.
    jpeg.insert(jpeg.size() - 2, jpeg.mid(sof, 2 + length));
    return jpeg;
}

} // namespace

// A test with a _data partner runs once for each row that partner adds.
class TestJpegImage : public QObject {
    Q_OBJECT

private slots:
    void constructionReadsOnlyTheHeader();
    void firstDrawDecodesOnceThenCopies();
    void decodeMatchesBareLibjpeg_data();
    void decodeMatchesBareLibjpeg();
    void preparedBitmapIsDecodedInto_data();
    void preparedBitmapIsDecodedInto();
    void damagedDataDecodesToTheEnd_data();
    void damagedDataDecodesToTheEnd();
    void headerErrorThrows_data();
    void headerErrorThrows();
    void emptyPictureFailsOnItsFirstDrawOnly();
    void decodeErrorThrowsOnceAndKeepsTheBitmap_data();
    void decodeErrorThrowsOnceAndKeepsTheBitmap();
};

void TestJpegImage::constructionReadsOnlyTheHeader()
{
    // Drawing is what triggers the decode, so until then there is a size but no bitmap.
    const JpegImage picture(colourPicture(), 24);
    QCOMPARE(picture.width(), 37);
    QCOMPARE(picture.height(), 21);
    QCOMPARE(picture.decodeCount(), 0);
    QVERIFY(picture.bitmap().isNull());
}

void TestJpegImage::firstDrawDecodesOnceThenCopies()
{
    JpegImage picture(colourPicture(), 24);
    QImage canvas = whiteCanvas({ 50, 30 });
    const QPoint topLeft(5, 4);

    drawInto(picture, canvas, topLeft);
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.bitmap().format(), QImage::Format_RGB32);
    // The cache key changes when an image is replaced or written to, so an equal key after the
    // second draw shows that the bitmap was left alone.
    const qint64 decoded = picture.bitmap().cacheKey();
    // Pixel for pixel at its own size: nothing outside the picture's rectangle.
    QCOMPARE(canvas.copy(QRect(topLeft, picture.bitmap().size())), picture.bitmap());
    // The picture covers columns 5 to 41 and rows 4 to 24. The four points lie one pixel outside
    // it: left, above, right and below.
    QCOMPARE(canvas.pixel(4, 4), white);
    QCOMPARE(canvas.pixel(5, 3), white);
    QCOMPARE(canvas.pixel(5 + 37, 4 + 20), white);
    QCOMPARE(canvas.pixel(5 + 36, 4 + 21), white);

    // A fresh canvas, so that the second draw has to paint the picture itself.
    canvas = whiteCanvas({ 50, 30 });
    drawInto(picture, canvas, topLeft);
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.bitmap().cacheKey(), decoded);
    QCOMPARE(canvas.copy(QRect(topLeft, picture.bitmap().size())), picture.bitmap());
}

void TestJpegImage::decodeMatchesBareLibjpeg_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("grey");

    const QByteArray plain = colourPicture();
    fixtures::Encoding grey;
    grey.components = 1;
    fixtures::Encoding subsampled;
    // Luma sampled twice as densely both ways, which is 4:2:0; twice in width only is 4:2:2.
    subsampled.lumaH = subsampled.lumaV = 2;
    fixtures::Encoding halfWidth;
    halfWidth.lumaH = 2;
    fixtures::Encoding progressive;
    progressive.progressive = true;
    fixtures::Encoding restarts;
    restarts.restartRows = 1;

    QTest::newRow("colour, depth 32") << plain << 32 << QImage::Format_RGB32 << false;
    QTest::newRow("colour, depth 24") << plain << 24 << QImage::Format_RGB32 << false;
    QTest::newRow("colour, depth 16") << plain << 16 << QImage::Format_RGB32 << false;
    // At depth 8 and below a colour picture becomes an indexed bitmap; above that it is RGB32.
    QTest::newRow("colour, depth 8") << plain << 8 << QImage::Format_Indexed8 << false;
    QTest::newRow("colour, depth 4") << plain << 4 << QImage::Format_Indexed8 << false;
    QTest::newRow("chroma 4:2:0, depth 24") << colourPicture(subsampled) << 24 << QImage::Format_RGB32 << false;
    QTest::newRow("chroma 4:2:2, depth 24") << colourPicture(halfWidth) << 24 << QImage::Format_RGB32 << false;
    QTest::newRow("chroma 4:2:0, depth 8") << colourPicture(subsampled) << 8 << QImage::Format_Indexed8 << false;
    QTest::newRow("progressive, depth 24") << colourPicture(progressive) << 24 << QImage::Format_RGB32 << false;
    QTest::newRow("restart every row, depth 24") << colourPicture(restarts) << 24 << QImage::Format_RGB32 << false;
    // Greyscale gives an indexed bitmap even at depth 24.
    QTest::newRow("greyscale, depth 24") << colourPicture(grey) << 24 << QImage::Format_Indexed8 << true;
    QTest::newRow("greyscale, depth 8") << colourPicture(grey) << 8 << QImage::Format_Indexed8 << true;
}

void TestJpegImage::preparedBitmapIsDecodedInto_data()
{
    // The same rows serve both tests; the prepared one does not fetch the grey column.
    decodeMatchesBareLibjpeg_data();
}

void TestJpegImage::preparedBitmapIsDecodedInto()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, depth);
    QFETCH(QImage::Format, format);

    JpegImage picture(jpeg, depth);
    picture.prepareBitmap();
    QCOMPARE(picture.decodeCount(), 0);
    QCOMPARE(picture.bitmap().size(), QSize(37, 21));
    QCOMPARE(picture.bitmap().format(), format);
    QVERIFY(allNavyFrom(picture.bitmap(), 0)); // what a paint could show before the decode
    // The address of the pixels is kept to show that the later decode writes into this very
    // buffer. constBits() does not detach, so asking for it changes nothing.
    const uchar* prepared = picture.bitmap().constBits();
    picture.prepareBitmap(); // a second time changes nothing
    QCOMPARE(picture.bitmap().constBits(), prepared);

    QImage canvas = whiteCanvas({ 37, 21 });
    drawInto(picture, canvas);
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.bitmap().constBits(), prepared);
    // An indexed format calls for the reference's palette decode, so that colour tables can be
    // compared too.
    const fixtures::Decoded bare = fixtures::bareDecode(jpeg, format == QImage::Format_Indexed8);
    QCOMPARE(fixtures::difference(picture.bitmap(), bare.image, bare.image.height()), QString());
}

void TestJpegImage::decodeMatchesBareLibjpeg()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, depth);
    QFETCH(QImage::Format, format);
    QFETCH(bool, grey);

    JpegImage picture(jpeg, depth);
    QImage canvas = whiteCanvas({ 37, 21 });
    drawInto(picture, canvas);

    const fixtures::Decoded bare = fixtures::bareDecode(jpeg, format == QImage::Format_Indexed8);
    // Makes sure that the reference itself read the fixture before its pixels are taken as the
    // measure.
    QCOMPARE(bare.errorCode, 0);
    const QImage& bitmap = picture.bitmap();
    QCOMPARE(bitmap.format(), format);
    QCOMPARE(fixtures::difference(bitmap, bare.image, bitmap.height()), QString());
    if (format == QImage::Format_Indexed8)
        QVERIFY(bitmap.colorCount() <= 236);
    // Also catches a colour picture that was decoded to greys, or the reverse.
    QCOMPARE(bitmap.allGray(), grey);
}

void TestJpegImage::damagedDataDecodesToTheEnd_data()
{
    QTest::addColumn<QByteArray>("jpeg");

    fixtures::Encoding restarts;
    restarts.restartRows = 1;
    const QByteArray whole = colourPicture(restarts);
    // The SOS segment of a three-component picture takes 14 bytes: marker 2, length 2, count 1,
    // two for each component and three closing bytes. The entropy-coded data starts right behind.
    const qsizetype scan = fixtures::segment(whole, 0xDA) + 14;

    QTest::newRow("cut inside the scan, no EOI") << whole.left(scan + (whole.size() - scan) / 2);
    QTest::newRow("cut right after the scan header") << whole.left(scan);
    QByteArray flipped = whole;
    for (qsizetype i = scan + 40; i < scan + 80; ++i) {
        // Never make or break a marker: that would be another fixture.
        const auto byte = static_cast<unsigned char>(flipped[i]);
        if (byte != 0xFF && (byte ^ 0x5A) != 0xFF)
            flipped[i] = static_cast<char>(byte ^ 0x5A);
    }
    QTest::newRow("entropy bytes flipped") << flipped;
    QByteArray lostRestart = whole;
    const qsizetype rst = lostRestart.indexOf("\xFF\xD0", scan);
    // Without a restart marker the next line would have nothing to remove and the row would test
    // an undamaged file.
    QVERIFY(rst > 0);
    // Only the marker goes; the data on both sides of it now run together.
    lostRestart.remove(rst, 2);
    QTest::newRow("restart marker lost") << lostRestart;
}

void TestJpegImage::damagedDataDecodesToTheEnd()
{
    QFETCH(QByteArray, jpeg);

    // The fixture must reach libjpeg's warnings, not its errors.
    const fixtures::Decoded bare = fixtures::bareDecode(jpeg, false);
    QCOMPARE(bare.errorCode, 0);
    // An undamaged stream would pass the comparison below without testing anything, so a warning
    // is required.
    QVERIFY(bare.warnings > 0);

    JpegImage picture(jpeg, 24);
    QImage canvas = whiteCanvas({ 37, 21 });
    drawInto(picture, canvas);
    QCOMPARE(picture.decodeCount(), 1);
    // All rows are compared, including those libjpeg had to fill in after the damage, so the class
    // must recover just as the reference does.
    QCOMPARE(fixtures::difference(picture.bitmap(), bare.image, bare.image.height()), QString());
}

void TestJpegImage::headerErrorThrows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");

    const QByteArray whole = colourPicture();
    QByteArray noWidth = whole;
    const qsizetype sof = fixtures::segment(noWidth, 0xC0);
    // Behind marker, length and precision come two bytes of height at 5 and two of width at 7, so
    // this clears the width alone.
    noWidth[sof + 7] = 0;
    noWidth[sof + 8] = 0;

    // Codes are taken by name from jerror.h, so they follow the libjpeg the test is built with.
    // The explicit size keeps the zero bytes.
    QTest::newRow("not a JPEG file") << QByteArray("GIF89a\x01\x00\x01\x00", 10) << int(JERR_NO_SOI);
    QTest::newRow("nothing between SOI and EOI") << QByteArray("\xFF\xD8\xFF\xD9", 4) << int(JERR_NO_IMAGE);
    QTest::newRow("frame of width 0") << noWidth << int(JERR_EMPTY_IMAGE);
}

void TestJpegImage::headerErrorThrows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);

    try {
        // The constructor itself must throw; no draw is needed.
        const JpegImage picture(bytes, 24);
        // QFAIL records the failure and returns, so the handler below does not take it for the
        // expected error.
        QFAIL("the header pass raised no error");
    } catch (const base::Error& error) {
        QCOMPARE(error.kind(), std::string("EJPEG"));
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("JPEG error #%1").arg(code));
    }
}

void TestJpegImage::emptyPictureFailsOnItsFirstDrawOnly()
{
    // No bytes at all are accepted here, with size 0 by 0, whereas a bad header throws at once.
    // The error waits for the first draw.
    JpegImage picture(QByteArray(), 24);
    QCOMPARE(picture.width(), 0);
    QCOMPARE(picture.height(), 0);
    QImage canvas = whiteCanvas({ 4, 4 });
    try {
        drawInto(picture, canvas);
        QFAIL("the first draw raised no error");
    } catch (const base::Error& error) {
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("JPEG error #%1").arg(int(JERR_INPUT_EMPTY)));
    }
    // Outside any try block: the second draw must neither throw nor decode again, and it leaves
    // the canvas white.
    drawInto(picture, canvas);
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(canvas, whiteCanvas({ 4, 4 }));
}

void TestJpegImage::decodeErrorThrowsOnceAndKeepsTheBitmap_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("code");
    // How many rows from the top hold decoded pixels when the error comes; the rest must still be
    // navy.
    QTest::addColumn<int>("rowsDecoded");

    QTest::newRow("missing Huffman table, depth 24") << missingHuffmanTable() << 24 << int(JERR_NO_HUFF_TABLE) << 0;
    QTest::newRow("missing Huffman table, depth 8") << missingHuffmanTable() << 8 << int(JERR_NO_HUFF_TABLE) << 0;
    // The error comes only at the finish, when all 21 rows are already in the bitmap.
    QTest::newRow("second frame after the scan, depth 24") << secondFrameAfterScan() << 24 << int(JERR_SOF_DUPLICATE) << 21;
    // Shown in RGB or not at all, whatever the screen.
    fixtures::Encoding cmyk;
    cmyk.components = 4;
    // The header reads well, but libjpeg has no conversion from CMYK to RGB, so no row is decoded.
    QTest::newRow("CMYK, depth 24") << colourPicture(cmyk) << 24 << int(JERR_CONVERSION_NOTIMPL) << 0;
    QTest::newRow("CMYK, depth 8") << colourPicture(cmyk) << 8 << int(JERR_CONVERSION_NOTIMPL) << 0;
}

void TestJpegImage::decodeErrorThrowsOnceAndKeepsTheBitmap()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, depth);
    QFETCH(int, code);
    QFETCH(int, rowsDecoded);

    // Outside the try block, since the headers of these fixtures are readable and construction
    // must succeed.
    JpegImage picture(jpeg, depth);
    QCOMPARE(picture.decodeCount(), 0);
    QImage canvas = whiteCanvas({ 37, 21 });
    try {
        drawInto(picture, canvas);
        QFAIL("the first draw raised no error");
    } catch (const base::Error& error) {
        QCOMPARE(error.kind(), std::string("EJPEG"));
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("JPEG error #%1").arg(code));
    }
    // A failed decode counts as the one attempt.
    QCOMPARE(picture.decodeCount(), 1);
    const QImage& bitmap = picture.bitmap();
    QCOMPARE(bitmap.size(), QSize(37, 21));
    // With no decoded rows there is nothing to compare, and the navy check below covers the whole
    // bitmap. With 21 it is the other way round: this comparison covers all rows and the navy
    // check has none left.
    if (rowsDecoded > 0) {
        const fixtures::Decoded bare = fixtures::bareDecode(jpeg, depth <= 8);
        QCOMPARE(bare.errorCode, code);
        QCOMPARE(bare.rowsRead, rowsDecoded);
        QCOMPARE(fixtures::difference(bitmap, bare.image, rowsDecoded), QString());
    }
    QVERIFY(allNavyFrom(bitmap, rowsDecoded));

    // The error is reported once. This draw paints whatever the bitmap holds, so after a failure
    // at row 0 the white canvas turns navy throughout.
    drawInto(picture, canvas);
    QCOMPARE(picture.decodeCount(), 1);
    // The canvas is RGB32, so an indexed bitmap is converted before the two are compared.
    QCOMPARE(canvas, bitmap.convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(TestJpegImage)
#include "tst_jpeg_image.moc"
