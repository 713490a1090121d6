#pragma once

class QWidget;

namespace platform::x11 {

// Asks the X window manager for a frame that cannot be dragged to another
// size but can still be maximised, minimised, moved and closed. Qt's own
// Motif hints always allow resizing, and fixing the size through the normal
// hints would forbid maximising too. Openbox offers maximise only to windows
// it may resize: there the frame allows resizing, and the window springs back
// to the size it has now (and its place) whenever it is resized while neither
// maximised nor full screen. Does nothing on other platforms. Creates the
// native window if it does not exist yet; call it once, after the window has
// its final size.
void setFixedFrame(QWidget& window);

} // namespace platform::x11
