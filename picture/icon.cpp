/*
 * Builds a QIcon from an icon resource. loadIcon() has decodeIcon() parse the first image of the
 * file and falls back on Qt's image reader when that returns a null image. The result is held as
 * one pixmap by an icon engine, which scales it on request and ignores mode and state.
 */
#include "icon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "base/resource.h"

namespace picture {

namespace {

class PlainIconEngine : public QIconEngine {
public:
    explicit PlainIconEngine(QPixmap pixmap) : m_pixmap(std::move(pixmap)) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // Stretches to fill rect, whereas pixmap() keeps the proportions.
        painter->drawPixmap(rect, m_pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (m_pixmap.isNull() || size == m_pixmap.size())
            return m_pixmap;
        // A 32 × 32 pixmap asked for at 48 × 16 comes back as 16 × 16.
        return m_pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_pixmap.size()}; }
    QIconEngine* clone() const override { return new PlainIconEngine(m_pixmap); }
    bool isNull() override { return m_pixmap.isNull(); }

private:
    QPixmap m_pixmap;
};

// Little-endian fields of the icon file, 0 past its end.
struct IconBytes {
    const uchar* data;
    qsizetype size;

    // Reading 0 past the end lets decodeIcon() fetch fields first and check later: a header out of
    // range has size 0 and is refused.
    quint32 u16(qsizetype at) const { return at >= 0 && at + 2 <= size ? data[at] | data[at + 1] << 8 : 0; }
    quint32 u32(qsizetype at) const { return u16(at) | u16(at + 2) << 16; }
};

} // namespace

QImage decodeIcon(const uchar* data, qsizetype size)
{
    const IconBytes file{data, size};
    // 22 bytes hold the 6-byte file header and the first 16-byte directory entry; type 1 means
    // icon.
    if (size < 22 || file.u16(0) != 0 || file.u16(2) != 1 || file.u16(4) < 1)
        return {};
    // The first image's bitmap: a BITMAPINFOHEADER, the palette, the colour
    // rows and the transparency mask, rows bottom up.
    const qsizetype header = file.u32(18);
    const auto width = static_cast<qint32>(file.u32(header + 4));
    // Counts the colour rows and the mask rows together, so a 32-pixel-high icon stores 64.
    const auto doubledHeight = static_cast<qint32>(file.u32(header + 8));
    const quint32 bits = file.u16(header + 14);
    if (file.u32(header) < 40 || file.u32(header + 16) != 0 || width <= 0 || width > 256 || doubledHeight <= 0
        || doubledHeight > 512 || doubledHeight % 2 != 0 || (bits != 1 && bits != 4 && bits != 8))
        return {};
    const int height = doubledHeight / 2;
    // 0 stands for the full palette, 16 colours at 4 bits.
    const quint32 colours = file.u32(header + 32) ? file.u32(header + 32) : 1u << bits;
    const qsizetype palette = header + file.u32(header);
    // Rows are padded to 4 bytes: 48 pixels at 1 bit take 8 bytes, not 6.
    const qsizetype colourStride = (qsizetype(width) * bits + 31) / 32 * 4;
    const qsizetype maskStride = (qsizetype(width) + 31) / 32 * 4;
    const qsizetype colourRows = palette + 4 * qsizetype(colours);
    const qsizetype maskRows = colourRows + colourStride * height;
    // The mask lies last, so this one check covers the palette and all rows before any is read.
    if (colours > (1u << bits) || maskRows + maskStride * height > size)
        return {};

    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const uchar* row = data + colourRows + colourStride * (height - 1 - y);
        const uchar* mask = data + maskRows + maskStride * (height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int bit = x * int(bits);
            // The leftmost pixel is in the highest bits. At 4 bits, x = 3 gives bit 12: byte 1,
            // shift 0, the low half.
            const quint32 index = (row[bit / 8] >> (8 - int(bits) - bit % 8)) & ((1u << bits) - 1);
            const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            // An index beyond a shortened palette takes entry 0, which keeps the read inside the
            // palette.
            const uchar* rgb = data + palette + 4 * qsizetype(index < colours ? index : 0);
            // Palette entries are stored blue, green, red.
            out[x] = transparent ? 0 : qRgb(rgb[2], rgb[1], rgb[0]);
        }
    }
    return image;
}

QIcon loadIcon(const QString& resource)
{
    // Read in place: Qt's own reader would load and scan its image format
    // plugins at start-up for this one file.
    const QByteArray bytes = base::resourceBytes(resource);
    QImage image = decodeIcon(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    if (image.isNull())
        image = QImage(resource);
    // QIcon takes ownership of the engine.
    return image.isNull() ? QIcon() : QIcon(new PlainIconEngine(QPixmap::fromImage(image)));
}

} // namespace picture
