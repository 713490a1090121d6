#pragma once

class QWidget;

namespace platform::x11 {

// Asks the X window manager for a frame that cannot be dragged to another
// size but can still be maximised, minimised, moved and closed, by the rule
// of frame_rule.h, fed with what the window manager reports:
//
// What it reports                               what the rule is told
// --------------------------------------------  ---------------------------------
// _NET_WM_STATE_MAXIMIZED_HORZ and _VERT in     maximise is offered; the allowed
//   the root's _NET_SUPPORTED                     actions follow the window's own
//                                                 hints, so they never take it away
// no _NET_WM_ALLOWED_ACTIONS published (not     fixed until maximised: such a
//   listed in _NET_SUPPORTED, none on the         window manager (cwm, awesome,
//   window)                                       sway's X side) cannot say what it
//                                                 floats, and may float a window
//                                                 only while it is min = max
// _NET_WM_ACTION_RESIZE in the window's         resize is offered (the Motif
//   allowed actions                               hints forbid it, and xfwm4,
//                                                 icewm and fluxbox honour that)
// _NET_WM_STATE: both MAXIMIZED, FULLSCREEN     the state
// ConfigureNotify                               the size
// no _NET_SUPPORTED at all, and the window      maximise is offered, no resize:
//   framed (twm)                                  a frame that fills the screen
//                                                 is the window manager's zoom,
//                                                 told as maximised
// the end of a keyboard or pointer grab (a      a size kept through it is
//   FocusIn, EnterNotify or LeaveNotify of        answered again
//   mode Ungrab)
//
// Once the window is mapped and floats, the frame's outer corner is read
// (the client's place less its _NET_FRAME_EXTENTS where the window manager
// declares them, else the frame window's corner), and the place asked for
// again if the frame is off it.
//
// Each report is read as it comes and the rule settles once the events
// pending with it are handled, so a window manager that sets the state
// after the size (fvwm3) is answered as one that sets it before.
//
// Hints: Fixed is min = max; Minimum a minimum alone; Stepped a base and
// minimum of the window's size with a resize increment and a maximum that
// reach the screen's size in one step and no further, so that no drag
// changes the size and no window manager that applies the increments
// (evilwm's keyboard resize, kwin's maximise) can make the window larger
// than the screen. The Motif hints leave out resizing; a window manager
// that then withholds maximise while it offers it (openbox) is allowed
// resizing by them, and the rule holds the size.
//
// Does nothing on other platforms. Creates the native window if it does not
// exist yet; call it once, after the window has its final size and place and
// before it is shown.
void setFixedFrame(QWidget& window);

} // namespace platform::x11
