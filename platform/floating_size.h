#pragma once

#include <QObject>
#include <QSize>

#include "frame_rule.h"

class QWidget;

namespace platform {

// Keeps a top-level window at its own size while it floats, on a display
// where the compositor proposes the size (Wayland), and still lets it be
// maximised where the compositor offers that; the rule is frame_rule.h's.
//
// A Wayland window could keep its size only by announcing a maximum, and a
// compositor calls a window with a maximum not maximizable. So where
// maximise is offered only the minimum is announced (Minimum), and a size
// proposed to a floating window (an interactive resize, a script, a restore
// to some other size) is a suggestion, which the window answers with its
// own size, as xdg-shell allows. Where the compositor offers no maximise
// there is none to keep, and the window announces min = max (Fixed), as
// xdg-shell says a fixed window does. A maximised or fullscreen configure
// is binding whenever it comes, the first included: the window grows,
// nothing inside moving, navy beyond. Qt applies a configure's state before
// its size, and the size before the window sees it; the answer follows
// within that resize event, before anything is painted at the proposed
// size. Tiled states count as floating: Qt reports them apart from the
// window's states.
//
// The form uses it on Wayland only: on X the frame hints fix the size
// (x11/frame.h).
class FloatingSize : public QObject {
public:
    // Watches `window` and keeps it at `size` whenever it floats; the window
    // takes `size` as its minimum, and as its maximum too unless the
    // compositor offers maximise.
    FloatingSize(QWidget& window, QSize size, bool maximiseOffered = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settle();

    QWidget& m_window;
    FrameRule m_rule;
};

} // namespace platform
