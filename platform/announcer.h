#pragma once

#include <QWidget>

namespace platform {

// Says a message through the screen reader without moving the focus, as a
// result that a button press shows elsewhere in the window. Qt 6.4 has no
// announcement event, and a screen reader (Orca) follows the focus: a change
// of a label's text or of the focused control's description is not said, or
// not said again. What it does present unasked is a notification that turns
// up, so the announcer is one: an accessible notification named after the
// message and shown anew for each. It has no pixels (no size, never painted)
// and takes neither the focus nor the mouse.
class TAnnouncer : public QWidget {
    Q_OBJECT

public:
    explicit TAnnouncer(QWidget* parent);

    void announce(const QString& message);
};

} // namespace platform
