/*
 * Paints a widget as two nested fills, outline colour first.
 */
#include "shape.h"

#include <QPainter>

namespace platform {

TShape::TShape(QWidget* parent, QColor pen, QColor brush)
    : QWidget(parent), m_pen(pen), m_brush(brush)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_pen);
    // A 10 by 6 box gets an 8 by 4 inside.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), m_brush);
}

} // namespace platform
