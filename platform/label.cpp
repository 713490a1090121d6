#include "label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>

namespace platform {

TLabel::TLabel(QWidget* parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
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
    const qreal width = metrics.horizontalAdvance(caption.isEmpty() ? QStringLiteral(" ") : caption);
    const qreal height = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    fitToCaption();
}

void TLabel::fitToCaption()
{
    resize(sizeFor(text(), font()));
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToCaption();
}

} // namespace platform
