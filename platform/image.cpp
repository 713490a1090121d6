#include "image.h"

#include <QPaintEvent>
#include <QPainter>

#include "error_box.h"

namespace platform {

TImage::TImage(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(std::unique_ptr<picture::JpegImage> picture)
{
    m_picture = std::move(picture);
    // A picture that covers the whole control needs no background behind it.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 m_picture && m_picture->width() >= width() && m_picture->height() >= height());
    update();
}

void TImage::prepareFirstPaint()
{
    if (m_picture)
        m_picture->prepareBitmap();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (!m_picture)
        return;
    QPainter painter(this);
    // The opaque labels on top cut the area to paint into pieces. One
    // rectangle at a time keeps each draw a plain copy of the bitmap; a
    // clip of many pieces would make Qt blend through its thread pool.
    for (const QRect& piece : event->region()) {
        painter.setClipRect(piece);
        catching([&] { m_picture->draw(painter, QPoint(0, 0)); },
                 [&](const QString&, const QString& text) {
                     // The picture keeps what its failed decode filled in;
                     // show that now and the error once this paint is over.
                     painter.drawImage(QPoint(0, 0), m_picture->bitmap());
                     postError(text);
                 });
    }
}

} // namespace platform
