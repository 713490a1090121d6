#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace platform {

// Keeps a top-level window at its own size while it floats, on a display
// where the compositor proposes the size (Wayland), and still lets it be
// maximised.
//
// A Wayland window could keep its size only by announcing a maximum, and a
// compositor calls a window with a maximum not maximizable. So only the
// minimum is announced. xdg-shell makes a maximised or fullscreen size binding
// on the window, and the window takes it: it grows, nothing inside moving. A
// size proposed to a floating window is a suggestion (an interactive resize,
// a script, a restore to some other size), which the window answers with
// its own size, as xdg-shell allows. Qt applies a proposed size before the
// window sees it; the answer follows within that resize event, before
// anything is painted at the proposed size. Tiled states count as floating:
// Qt reports them apart from the window's states.
//
// The form uses it on Wayland only: on X the frame hints fix the size
// (x11/frame.h).
class FloatingSize : public QObject {
public:
    // Watches `window` and keeps it at `size` whenever it floats; the window
    // takes `size` as its minimum.
    FloatingSize(QWidget& window, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QSize m_size;
};

} // namespace platform
