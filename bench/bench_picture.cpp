// How long the background picture takes to show: its first draw (header pass,
// full decode and blit) against a bare libjpeg decode of the same bytes with
// the same settings, and a repaint against a bare blit of an RGB32 image of
// the same size. Prints the median of many runs of each.

#include "jpeg_reference/jpeg_reference.h"
#include "picture/jpeg_image.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
namespace {

// Times each run on its own and returns the middle time, so a few runs disturbed by other load do
// not shift the result. `runs` must be at least 1, since element runs / 2 is read.
template <typename Work>
double medianMicroseconds(int runs, Work work)
{
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    // Only the middle element has to be in its sorted place: with 301 runs that is index 150, with
    // 150 times on either side.
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

// The picture's settings, rows into one scanline buffer and dropped.
void bareDecode(const QByteArray& jpeg, bool bgra)
{
    jpeg_reference::Decoding decoding;
    decoding.dropRows = true;
    decoding.bgra = bgra;
    jpeg_reference::decode(jpeg, decoding);
}

// `reference` is the time that counts as 1.00, so 3000 us against 2000 prints 1.50 x.
void report(const char* what, double us, double reference, const char* against)
{
    std::printf("%-44s %9.1f us   %5.2f x %s\n", what, us, us / reference, against);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QGuiApplication, which picks its platform while it is constructed. A
    // value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile file(QStringLiteral(BACKGROUND_JPEG));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", BACKGROUND_JPEG);
        return 1;
    }
    // Read once up front, so that no timing includes file access.
    const QByteArray jpeg = file.readAll();
    QImage canvas(587, 404, QImage::Format_RGB32);
    constexpr int decodeRuns = 301;
    constexpr int blitRuns = 5001;

    // This time is the yardstick for every decode row of the report, the BGRA one included.
    const double bareRgb = medianMicroseconds(decodeRuns, [&] { bareDecode(jpeg, false); });
    const double bareBgra = medianMicroseconds(decodeRuns, [&] { bareDecode(jpeg, true); });
    const double header = medianMicroseconds(decodeRuns, [&] { picture::JpegImage picture(jpeg, 24); });
    // A new picture in every run, so that no run can reuse pixels decoded by an earlier one.
    // Setting up and ending the painter is part of the time.
    const double firstDraw = medianMicroseconds(decodeRuns, [&] {
        picture::JpegImage picture(jpeg, 24);
        QPainter painter(&canvas);
        picture.draw(painter, {});
    });
    const double firstDrawPalette = medianMicroseconds(decodeRuns, [&] {
        picture::JpegImage picture(jpeg, 8);
        QPainter painter(&canvas);
        picture.draw(painter, {});
    });

    picture::JpegImage shown(jpeg, 24);
    // Same size and format as the canvas, so the bare blit needs no scaling or pixel conversion.
    QImage plain(587, 404, QImage::Format_RGB32);
    plain.fill(qRgb(0, 0, 128));
    {
        // One untimed draw, so that the decode is over before the repeat draws are timed. The
        // block ends this painter first, as an image takes only one active painter at a time.
        QPainter painter(&canvas);
        shown.draw(painter, {});
    }
    // One painter serves both blit timings, which keeps its set-up out of them.
    QPainter painter(&canvas);
    const double bareBlit = medianMicroseconds(blitRuns, [&] { painter.drawImage(QPoint(), plain); });
    const double repeatDraw = medianMicroseconds(blitRuns, [&] { shown.draw(painter, {}); });
    painter.end();

    std::printf("background.jpg, %lld bytes, median of %d (decodes) and %d (blits) runs\n",
        static_cast<long long>(jpeg.size()), decodeRuns, blitRuns);
    // Divided by itself, the yardstick prints 1.00; the bare drawImage row does the same for the
    // blits.
    report("bare libjpeg decode, JCS_RGB", bareRgb, bareRgb, "bare JCS_RGB decode");
    report("bare libjpeg decode, JCS_EXT_BGRA", bareBgra, bareRgb, "bare JCS_RGB decode");
    report("JpegImage construction (header pass)", header, bareRgb, "bare JCS_RGB decode");
    report("JpegImage construction + first draw", firstDraw, bareRgb, "bare JCS_RGB decode");
    report("same, 8-bit screen (palette decode)", firstDrawPalette, bareRgb, "bare JCS_RGB decode");
    report("bare drawImage, 587x404 RGB32", bareBlit, bareBlit, "bare drawImage");
    report("JpegImage repeat draw", repeatDraw, bareBlit, "bare drawImage");
    return 0;
}
