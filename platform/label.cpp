/*
 * Sizes and paints a one-line text label. A new caption or font leads to fitToCaption(), which
 * takes the box from sizeFor(); paintEvent() then draws with the same metrics, so the two must
 * change together. While an announcer exists, setCaption() also passes it the caption.
 */
#include "label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "fonts.h"

namespace platform {

TLabel::TLabel(QWidget* parent)
    : QLabel(parent)
{
    // Qt no longer clears the background, so paintEvent() has to fill the whole box.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    fitToCaption();
}

QSize TLabel::sizeFor(const QString& caption, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(caption.isEmpty() ? QStringLiteral(" ") : caption)
                      + (needsSyntheticBold(font) ? 1 : 0);
    // Rounded apart, because paintEvent() puts the baseline at the rounded ascent: 9.3 and 2.4
    // give 10 + 3 = 13, where rounding the sum would give 12.
    const qreal height = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    fitToCaption();
    // Reached even when the caption is the same as before.
    if (m_announcer)
        m_announcer->announce(caption);
}

void TLabel::setAnnounced(bool announced)
{
    if (announced && !m_announcer) {
        m_announcer = new TAnnouncer(this);
    } else if (!announced && m_announcer) {
        delete m_announcer;
        // setCaption() tests this pointer, so it must not outlive the object.
        m_announcer = nullptr;
    }
}

void TLabel::fitToCaption()
{
    resize(sizeFor(text(), font()));
}

void TLabel::paintEvent(QPaintEvent*)
{
    // Drawn here rather than by QLabel: a synthetic bold needs a second pass.
    // The box always fits the text, so whatever the alignment the text starts
    // at the top-left corner and nothing needs measuring here.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (text().isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QPointF baseline(0, std::ceil(QFontMetricsF(font()).ascent()));
    painter.drawText(baseline, text());
    if (needsSyntheticBold(font()))
        painter.drawText(baseline + QPointF(1, 0), text());
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToCaption();
}

} // namespace platform
