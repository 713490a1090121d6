#pragma once

#include <QObject>
#include <QSize>

#include "platform/frame_rule.h"

class QWidget;

namespace platform {

// Keeps a top-level window at its own size while it floats, on a display
// where the compositor proposes the size (Wayland), and still lets it be
// maximised where the compositor offers that; the rule is frame_rule.h's.
//
// A Wayland window could keep its size only by announcing a maximum, and a
// compositor calls a window with a maximum not maximizable. The compositor
// cannot say whether it offers maximise before the window is mapped (and
// Qt's xdg-shell binding hears no list of capabilities at all), while some
// compositors (sway) float a window only if it maps with min = max. So the
// window maps fixed (Fixed), and once its first frame is out takes maximise
// as offered, as xdg-shell says of a compositor that lists nothing, and
// announces only the minimum (Minimum). A size proposed to a floating window
// (an interactive resize, a script, a restore to some other size, a tile) is
// a suggestion, which the window answers with its own size, as xdg-shell
// allows. A maximised or fullscreen configure is binding whenever it comes,
// the first included: the window grows, nothing inside moving, navy beyond.
// The rule takes each state and each size as its event tells it: Qt may give
// the widget a configure's size before it delivers the configure's state
// (Qt 6.8), whose resize event then comes after the state; or deliver the
// resize event first and the state after it (Qt 6.11). A maximised or
// fullscreen state is answered at once; a size that reads as a floating
// proposal once the state has had its turn to arrive, with nothing painted
// at the proposed size meanwhile. Tiled states count as floating: Qt reports
// them apart from the window's states.
//
// The form uses it on Wayland only: on X the frame hints fix the size
// (x11/frame.h).
class FloatingSize : public QObject {
public:
    // Watches `window` and keeps it at `size` whenever it floats; the window
    // takes `size` as its minimum, and as its maximum too until it is mapped.
    FloatingSize(QWidget& window, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placed();
    void answerOnceStateIsIn();
    void settle();

    QWidget& m_window;
    FrameRule m_rule;
    bool m_placed = false;
    bool m_answerPending = false;
};

} // namespace platform
