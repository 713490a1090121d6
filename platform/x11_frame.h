#pragma once

class QWidget;

namespace platform::x11 {

// Asks the X window manager for a frame that cannot be dragged to another
// size but can still be maximised, minimised, moved and closed. Qt's own
// Motif hints always allow resizing, and fixing the size through the normal
// hints would forbid maximising too. Does nothing on other platforms.
// Creates the native window if it does not exist yet.
void setFixedFrame(QWidget& window);

} // namespace platform::x11
