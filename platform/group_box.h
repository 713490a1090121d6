#pragma once

#include <QGroupBox>

namespace platform {

// A group box in the classic look: filled with its parent's colour, an etched
// frame whose top edge runs through the middle of the caption's height, and
// the caption from x = 8 on an opaque run of the box's colour (leading spaces
// included) that breaks the frame behind it. It is never a tab stop and a
// click does not focus it, but it holds the focus the arrow keys give it, and
// shows no mark for it.
class TGroupBox : public QGroupBox {
public:
    explicit TGroupBox(QWidget* parent);

    // Half the caption font's text height, rounded down: the frame's top edge.
    int frameTop() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace platform
