// A libFuzzer target for picture::JpegImage. Every input goes through the
// header pass and the full decode twice, as on a palette screen (8 bits) and
// as on a true-colour one (24 bits), and is held to what jpeg_image.h
// promises, with the libjpeg reference's run of the same settings to hold it
// against:
//
//  - a header libjpeg cannot read throws base::Error of kind "EJPEG" and
//    text "JPEG error #N", N being libjpeg's message code for it; a header it
//    reads gives libjpeg's width and height, and no pixel is decoded yet;
//  - the first draw decodes once (into the bitmap prepareBitmap() made ahead,
//    in the true-colour run), and if the decode fails it throws that error,
//    with libjpeg's code; later draws decode nothing and throw nothing;
//  - the bitmap has the header's width × height; it is Format_RGB32 on a
//    true-colour screen, Format_Indexed8 on a palette screen or for a
//    greyscale picture, with libjpeg's colormap (at most 236 colours) and
//    every index within it;
//  - the rows the decode reached hold libjpeg's pixels (RGB32 with its alpha
//    byte at 0xFF), the rows it did not reach are navy;
//  - a draw paints the bitmap with its top-left corner at the given point.
//
// A broken promise aborts with the line that checks it; libFuzzer keeps the
// input.
//
// libjpeg is the system's build, without coverage instrumentation, so that
// libFuzzer sees where inside it an input goes, the reference runs count
// libjpeg's trace and warning messages and its error codes in counters
// libFuzzer reads as coverage of its own.

#include "jpeg_reference/jpeg_reference.h"
#include "base/error.h"
#include "picture/jpeg_image.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jerror.h>

namespace {

[[noreturn]] void broken(const char* promise, int line)
{
    std::fprintf(stderr, "fuzz_jpeg_image.cpp:%d: broken: %s\n", line, promise);
    std::fflush(stderr);
    std::abort();
}

#define REQUIRE(condition) ((condition) ? void() : broken(#condition, __LINE__))

constexpr QRgb white = qRgb(255, 255, 255);

// libFuzzer's extra counters: [0] libjpeg's trace and warning messages in the
// reference runs, [1] and [2] the error that ended the run at 8 and 24 bits
// (the header-only run counts under [1]). libFuzzer clears them before each
// input.
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t seen[3][JMSG_LASTMSGCODE];

void count(int row, int code)
{
    if (code >= 0 && code < JMSG_LASTMSGCODE && seen[row][code] < 255)
        ++seen[row][code];
}

// Larger pictures are decoded as well by the class, but each would cost the
// fuzzer tens of milliseconds and megabytes for no other path; the program's
// own picture, 587 × 404, stays well inside.
constexpr long long maxPixels = 1 << 18;

void countMessage(int code)
{
    count(0, code);
}

// What the libjpeg reference makes of the input: its header alone (depth 0),
// or the decode the class makes on a screen of that depth.
jpeg_reference::Decoded reference(const QByteArray& bytes, int depth, bool grey)
{
    jpeg_reference::Decoding decoding;
    decoding.header = depth == 0;
    decoding.palette = depth <= 8 || grey;
    decoding.onMessage = countMessage;
    jpeg_reference::Decoded r = jpeg_reference::decode(bytes, decoding);
    if (r.errorCode != 0)
        count(depth > 8 ? 2 : 1, r.errorCode);
    return r;
}

int headerError(const jpeg_reference::Decoded& r)
{
    return r.headerRead ? 0 : r.errorCode;
}

int decodeError(const jpeg_reference::Decoded& r)
{
    return r.headerRead ? r.errorCode : 0;
}

// libjpeg's message code in the error's text, or -1 when the text or the
// kind is not the documented form.
int codeOf(const base::Error& error)
{
    if (error.kind() != "EJPEG")
        return -1;
    const std::string text = error.what();
    const std::string prefix = "JPEG error #";
    if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = text.substr(prefix.size());
    if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    const int code = std::stoi(digits);
    return code > 0 && code < JMSG_LASTMSGCODE && digits == std::to_string(code) ? code : -1;
}

// Draws onto a white canvas a little larger than a corner of the picture and
// checks the corner and the white frame around it. Returns the error code
// the draw threw, 0 for none.
int drawAndCheck(picture::JpegImage& picture)
{
    const int w = std::min(picture.width(), 5);
    const int h = std::min(picture.height(), 5);
    QImage canvas(w + 2, h + 2, QImage::Format_RGB32);
    canvas.fill(white);
    try {
        QPainter painter(&canvas);
        picture.draw(painter, QPoint(1, 1));
    } catch (const base::Error& error) {
        const int code = codeOf(error);
        REQUIRE(code > 0);
        return code;
    }
    const QImage& bitmap = picture.bitmap();
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 1 && y >= 1 && x <= bitmap.width() && y <= bitmap.height();
            REQUIRE(canvas.pixel(x, y) == (inside ? bitmap.pixel(x - 1, y - 1) : white));
        }
    return 0;
}

// Pixel by pixel: left out of the coverage, whose comparison hooks would
// cost more than the decodes and tell libFuzzer nothing.
__attribute__((no_sanitize("coverage"))) void checkBitmap(const QImage& bitmap, int depth,
    const jpeg_reference::Decoded& r)
{
    REQUIRE(!bitmap.isNull());
    REQUIRE(bitmap.width() == r.width && bitmap.height() == r.height);
    const bool palette = depth <= 8 || r.grey;
    REQUIRE(bitmap.format() == (palette ? QImage::Format_Indexed8 : QImage::Format_RGB32));
    REQUIRE(r.rowsRead <= r.height);
    if (palette) {
        const int colours = bitmap.colorCount();
        REQUIRE(colours >= 1 && colours <= 236);
        if (r.started)
            REQUIRE(bitmap.colorTable() == r.colormap);
        for (int y = 0; y < bitmap.height(); ++y) {
            const uchar* line = bitmap.constScanLine(y);
            const unsigned char* want = r.pixels.data() + static_cast<std::size_t>(r.rowBytes) * y;
            for (int x = 0; x < bitmap.width(); ++x) {
                REQUIRE(line[x] < colours);
                if (y < r.rowsRead)
                    REQUIRE(line[x] == want[x]);
                else
                    REQUIRE(bitmap.color(line[x]) == jpeg_reference::unreached);
            }
        }
        return;
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        const unsigned char* want = r.pixels.data() + static_cast<std::size_t>(r.rowBytes) * y;
        for (int x = 0; x < bitmap.width(); ++x) {
            // The whole word: Format_RGB32 needs the alpha byte at 0xFF.
            if (y < r.rowsRead)
                REQUIRE(line[x] == qRgb(want[3 * x], want[3 * x + 1], want[3 * x + 2]));
            else
                REQUIRE(line[x] == jpeg_reference::unreached);
        }
    }
}

void fuzzAtDepth(const QByteArray& bytes, const jpeg_reference::Decoded& header, int depth)
{
    int headerCode = 0;
    try {
        picture::JpegImage picture(bytes, depth);
        // Empty data has no header pass; libjpeg's error comes with the first draw.
        if (bytes.isEmpty()) {
            REQUIRE(picture.width() == 0 && picture.height() == 0);
        } else {
            REQUIRE(headerError(header) == 0);
            REQUIRE(picture.width() == header.width && picture.height() == header.height);
        }
        REQUIRE(picture.decodeCount() == 0);
        REQUIRE(picture.bitmap().isNull());
        if (static_cast<long long>(header.width) * header.height > maxPixels)
            return;
        // The true-colour run makes its bitmap ahead, as the window does once
        // it is shown, and the draw decodes into it.
        if (depth > 8) {
            picture.prepareBitmap();
            REQUIRE(picture.decodeCount() == 0);
        }

        const jpeg_reference::Decoded r = reference(bytes, depth, header.grey);
        REQUIRE(drawAndCheck(picture) == (bytes.isEmpty() ? headerError(header) : decodeError(r)));
        REQUIRE(picture.decodeCount() == 1);
        REQUIRE(picture.width() == header.width && picture.height() == header.height);
        const QImage& bitmap = picture.bitmap();
        if (bytes.isEmpty())
            REQUIRE(bitmap.isNull());
        else
            checkBitmap(bitmap, depth, r);

        // Every later draw shows the kept bitmap: no decode, no error.
        const qint64 kept = bitmap.cacheKey();
        REQUIRE(drawAndCheck(picture) == 0);
        REQUIRE(drawAndCheck(picture) == 0);
        REQUIRE(picture.decodeCount() == 1);
        REQUIRE(picture.bitmap().cacheKey() == kept);
    } catch (const base::Error& error) {
        headerCode = codeOf(error);
        REQUIRE(!bytes.isEmpty());
        REQUIRE(headerCode > 0);
        REQUIRE(headerCode == headerError(header));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The picture keeps the QByteArray, which may wrap data without a copy as
    // the program's resource does; the bytes outlive it here.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
        static_cast<qsizetype>(size));
    const jpeg_reference::Decoded header = reference(bytes, 0, false);
    fuzzAtDepth(bytes, header, 8);
    fuzzAtDepth(bytes, header, 24);
    return 0;
}
