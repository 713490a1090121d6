#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace platform {

// Keeps a top-level window at its own size while it floats, on a display
// where the compositor proposes the size (Wayland), and still lets it be
// maximised.
//
// A Wayland window keeps its size only by announcing a maximum, and a
// compositor calls a window with a maximum not maximizable. So only the
// minimum is announced. xdg-shell makes a maximised or fullscreen size binding
// on the window, and the window takes it: it grows, with nothing inside moving.
// A size proposed to a floating window is a suggestion (an interactive resize,
// a script, a restore to a size other than its own), which the window answers
// with its own size. Qt applies every proposed size before the window
// sees it; the answer follows within the same resize event, before anything
// is painted at the proposed size.
//
// Does nothing by itself on X, where the frame hints fix the size
// (x11_frame.h); a fixed size is a minimum there all the same.
class FloatingSize : public QObject {
public:
    // Watches `window` and keeps it at `size` whenever it floats; the window
    // takes `size` as its minimum.
    FloatingSize(QWidget& window, QSize size);

    // What the window answers a size the compositor gave: that size when
    // the window is maximised or fullscreen, else its own.
    static QSize answer(Qt::WindowStates states, QSize given, QSize own);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QSize m_size;
};

} // namespace platform
