#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>

class QPainter;

namespace picture {

// A JPEG picture held in its compressed form. Constructing it reads the
// header only (the size, no pixels); the first draw decodes the pixels once
// and keeps the bitmap, and every later draw copies the kept bitmap.
//
// Errors of the decoder are base::Error of kind "EJPEG" with the text
// "JPEG error #N", N being libjpeg's message code. Warnings are dropped.
class JpegImage {
public:
    // `data` must stay valid for the picture's life (it may wrap a resource
    // without copying it). `screenBitsPerPixel` is the screen's depth as read
    // once at program start: 8 or fewer gets the palette decode.
    // Throws base::Error when the header cannot be read. Empty data has
    // no header to read: the picture is 0 × 0 and its first draw fails.
    JpegImage(QByteArray data, int screenBitsPerPixel);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Draws the picture with its top-left corner at `topLeft`, decoding it
    // first if this is the first draw. If that decode fails it throws
    // base::Error once; the bitmap is kept as far as the decode filled it
    // (rows not reached are navy) and later draws show it without decoding.
    void draw(QPainter& painter, QPoint topLeft);

    // Makes the bitmap that the first draw decodes into, at the picture's
    // size, navy, with its memory mapped and written, so that the draw only
    // decodes. Decodes nothing; does nothing once the bitmap exists. A first
    // draw without it makes the bitmap itself.
    void prepareBitmap();

    // The decoded bitmap; null before the first draw or prepareBitmap().
    const QImage& bitmap() const { return m_bitmap; }
    // How many full decodes have run: 0 before the first draw, then 1.
    int decodeCount() const { return m_decodeCount; }

private:
    // Screens of 8 bits or fewer and greyscale pictures get the palette
    // decode into an 8-bit bitmap, the others 32-bit rows.
    bool usesPalette() const { return m_screenBitsPerPixel <= 8 || m_grey; }
    QImage makeBitmap(int width, int height) const;
    void decode();
    void decodeRows(int& rowsDecoded);

    QByteArray m_data;
    int m_screenBitsPerPixel;
    int m_width = 0;
    int m_height = 0;
    bool m_grey = false;
    QImage m_bitmap;
    int m_decodeCount = 0;
};

} // namespace picture
