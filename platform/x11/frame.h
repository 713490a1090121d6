#pragma once

class QWidget;

namespace platform::x11 {

// Asks the X window manager for a frame that cannot be dragged to another
// size but can still be maximised, minimised, moved and closed.
//
// The Motif hints leave out resizing, which xfwm4, icewm and fluxbox honour:
// the frame has no resize handles. Fixing the size through a maximum size
// equal to the minimum would forbid maximising too. Where the window manager
// offers resizing anyway (mutter and kwin ignore that part of the Motif
// hints), the normal hints fix the size by the ICCCM's resize increments:
// the base and minimum size are the window's size and one increment more is
// out of reach, so no drag changes the size, during the drag as after it.
// The increments hold only while the window is not maximised; a window
// manager that held the window to them as it maximised it is asked again.
// Openbox offers maximise only to a window that the Motif hints let it
// resize: where maximise is withheld so, they allow resizing and the
// increments hold the size. Each answer follows what the window manager
// states and configures (see frame.cpp), never its name.
//
// Does nothing on other platforms. Creates the native window if it does not
// exist yet; call it once, after the window has its final size and before it
// is shown.
void setFixedFrame(QWidget& window);

} // namespace platform::x11
