#pragma once

class QWidget;

namespace platform::x11 {

// Asks the X window manager for a frame that cannot be dragged to another
// size but can still be maximised, minimised, moved and closed.
//
// Two hints do it together. The Motif hints leave out resizing, so that the
// frame has no resize handles where the window manager honours them (xfwm4,
// icewm, fluxbox); mutter ignores that part of them. The normal hints fix the
// size by the ICCCM's resize increments: the base and minimum size are the
// window's size and the increment is larger than any screen, so no drag
// reaches the next allowed size, during the drag as after it. Window managers
// do not apply increments to a maximised window, and unlike a maximum size
// equal to the minimum, increments do not make them withhold maximising.
//
// Openbox offers maximise only to a window whose Motif hints allow resizing;
// when a window manager withholds maximise so, the Motif hints then allow
// resizing and the increments alone keep the size.
//
// Does nothing on other platforms. Creates the native window if it does not
// exist yet; call it once, after the window has its final size and before it
// is shown.
void setFixedFrame(QWidget& window);

} // namespace platform::x11
