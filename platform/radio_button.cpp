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
    painter.drawControl(QStyle::CE_RadioButton, option);
}

} // namespace platform
