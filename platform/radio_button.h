#pragma once

#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <functional>
#include <optional>

#include "colours.h"

namespace platform {

// A colour choice: a radio button that fills its whole rectangle with its own
// colour (or its parent's, when it has none), draws the standard circle (a
// black dot on white whatever its text colour) and its caption in its own
// text colour. A click anywhere in its rectangle selects it, and its click
// event is raised only when it turns from not selected to selected.
class TRadioButton : public QRadioButton {
public:
    explicit TRadioButton(QWidget* parent);

    // nullopt: the parent's colour.
    void setColours(std::optional<Colour> background, Colour text);
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawParts(QStylePainter& painter, const QStyleOptionButton& option) const;

    std::optional<Colour> m_background;
    Colour m_text = Colour::Black;
    std::function<void()> m_onClick;
};

} // namespace platform
