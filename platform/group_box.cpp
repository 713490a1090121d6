#include "group_box.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace platform {

namespace {

int textHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return static_cast<int>(std::ceil(metrics.ascent()) + std::ceil(metrics.descent()));
}

} // namespace

TGroupBox::TGroupBox(QWidget* parent)
    : QGroupBox(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

int TGroupBox::frameTop() const
{
    return textHeight(font()) / 2;
}

void TGroupBox::focusInEvent(QFocusEvent* event)
{
    // QGroupBox without a focus policy passes the focus on to its first child,
    // which would leave an arrow key on a choice it did not select. The policy
    // stays NoFocus so that neither Tab nor a click stops here.
    QWidget::focusInEvent(event);
}

void TGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& p = palette();
    const int w = width();
    const int h = height();
    const int t = frameTop();

    painter.fillRect(rect(), p.color(QPalette::Window));

    // Highlight from (1, t) to (w - 1, h - 1), then the shadow from (0, t - 1)
    // to (w - 2, h - 2) over it: drawRect covers width + 1 by height + 1.
    painter.setPen(p.color(QPalette::Light));
    painter.drawRect(1, t, w - 2, h - 1 - t);
    painter.setPen(p.color(QPalette::Dark));
    painter.drawRect(0, t - 1, w - 2, h - 1 - t);

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const QFontMetricsF metrics(font());
    const QRectF run(8, 0, metrics.horizontalAdvance(caption), textHeight(font()));
    painter.fillRect(run, p.color(QPalette::Window));
    painter.setPen(p.color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(QPointF(8, metrics.ascent()), caption);
}

} // namespace platform
