#include "radio_button.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "error_box.h"

namespace platform {

TRadioButton::TRadioButton(QWidget* parent)
    : QRadioButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QAbstractButton::toggled, this, [this](bool selected) {
        if (selected && m_onClick)
            guarded(m_onClick);
    });
}

void TRadioButton::setColours(std::optional<Colour> background, Colour text)
{
    m_background = background;
    m_text = text;
    update();
}

bool TRadioButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TRadioButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // The ground is resolved at every paint: a system colour may have changed.
    const QColor ground = m_background ? toQColor(*m_background) : palette().color(QPalette::Window);
    const QColor text = toQColor(m_text);
    option.palette.setColor(QPalette::Window, ground);
    option.palette.setColor(QPalette::Button, ground);
    option.palette.setColor(QPalette::WindowText, text);
    option.palette.setColor(QPalette::ButtonText, text);

    painter.fillRect(rect(), ground);
    drawParts(painter, option);
}

// The circle, the caption and the focus mark, each where the style puts it,
// but for the caption's left edge: the style's own composition places it one
// pixel further left from Qt 6.11 on (it counts from the circle's last
// column, where earlier versions counted from the column after it), and the
// focus mark follows the caption.
void TRadioButton::drawParts(QStylePainter& painter, const QStyleOptionButton& option) const
{
    const QStyle& look = *style();
    QStyleOptionButton part = option;
    part.rect = look.subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, part);

    const QRect circle = QStyle::visualRect(option.direction, option.rect, part.rect);
    const int spacing = look.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, this);
    const QRect caption(circle.left() + circle.width() + spacing, option.rect.y(),
                        option.rect.width() - circle.width() - spacing, option.rect.height());
    part.rect = QStyle::visualRect(option.direction, option.rect, caption);
    painter.drawControl(QStyle::CE_RadioButtonLabel, part);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        const QRect text = look.itemTextRect(option.fontMetrics, caption,
                                             Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                             option.state & QStyle::State_Enabled, option.text);
        focus.rect = QStyle::visualRect(option.direction, option.rect,
                                        text.adjusted(-3, -2, 3, 2).intersected(option.rect));
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace platform
