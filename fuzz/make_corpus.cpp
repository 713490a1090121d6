// Writes the seed inputs of fuzz_jpeg_image: the background picture made
// small in a few encodings, and damaged copies of the small one.
//
//   make_corpus resources/background.jpg fuzz/corpus
//
// Run by hand when the seeds change; its output is committed. The whole
// background picture is a seed too, passed by scripts/fuzz from resources/.

#include "jpeg_reference/jpeg_reference.h"
#include "picture/jpeg_image.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

bool write(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// The bytes without every marker segment of the kind `marker` before the scan.
QByteArray without(QByteArray jpeg, unsigned char marker)
{
    for (qsizetype at = jpeg_reference::segment(jpeg, marker); at > 0; at = jpeg_reference::segment(jpeg, marker)) {
        const int length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
        jpeg.remove(at, 2 + length);
    }
    return jpeg;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_corpus BACKGROUND.jpg FOLDER\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_corpus: cannot read %s\n", argv[1]);
        return 1;
    }
    picture::JpegImage background(in.readAll(), 24);
    QImage whole(background.width(), background.height(), QImage::Format_RGB32);
    {
        QPainter painter(&whole);
        background.draw(painter, {});
    }
    const QImage small = whole.scaled(48, 33, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString folder = QString::fromLocal8Bit(argv[2]);

    jpeg_reference::Encoding plain;
    plain.lumaH = plain.lumaV = 2;
    plain.quality = 75;
    jpeg_reference::Encoding progressive = plain;
    progressive.progressive = true;
    jpeg_reference::Encoding grey = plain;
    grey.components = 1;
    jpeg_reference::Encoding restarts = plain;
    restarts.restartRows = 1;
    jpeg_reference::Encoding cmyk;
    cmyk.components = 4;
    cmyk.quality = 50;

    const QByteArray base = jpeg_reference::encode(small, plain);
    QByteArray flipped = base;
    // The frame header's count of components: 3 becomes 7.
    flipped[jpeg_reference::segment(base, 0xC0) + 9] ^= 0x04;

    bool ok = true;
    ok &= write(folder, "small.jpg", base);
    ok &= write(folder, "progressive.jpg", jpeg_reference::encode(small, progressive));
    ok &= write(folder, "grey.jpg", jpeg_reference::encode(small, grey));
    ok &= write(folder, "restarts.jpg", jpeg_reference::encode(small, restarts));
    ok &= write(folder, "cmyk.jpg", jpeg_reference::encode(small.scaled(16, 11), cmyk));
    ok &= write(folder, "truncated.jpg", base.left(base.size() / 2));
    ok &= write(folder, "flipped-header-byte.jpg", flipped);
    ok &= write(folder, "no-dqt.jpg", without(base, 0xDB));
    ok &= write(folder, "no-sof.jpg", without(base, 0xC0));
    ok &= write(folder, "empty.jpg", {});
    return ok ? 0 : 1;
}
