// Placeholder until the libjpeg decoder lands: fills the bitmap with navy.
#include "jpeg_image.h"

#include <QPainter>

namespace platform {

JpegImage::JpegImage(QByteArray data, int screenBitsPerPixel)
    : m_data(std::move(data)), m_screenBitsPerPixel(screenBitsPerPixel), m_width(587), m_height(404)
{
}

void JpegImage::draw(QPainter& painter, QPoint topLeft)
{
    if (m_decodeCount == 0)
        decode();
    painter.drawImage(topLeft, m_bitmap);
}

void JpegImage::decode()
{
    ++m_decodeCount;
    m_bitmap = QImage(m_width, m_height, QImage::Format_RGB32);
    m_bitmap.fill(QColor(0, 0, 128));
}

} // namespace platform
