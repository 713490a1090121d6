#pragma once

#include <QString>
#include <cstddef>
#include <QtGlobal>

namespace app {

// What of Qt's own messages reaches stderr. Qt reports everything it sees
// there; some of it is harmless and known, printed on ordinary desktops in
// ordinary use (no runtime directory from a terminal without a session, a
// screen reader's keyboard listener that answers late), and some is Qt's
// view of memory having run out, which it words as something else (a
// platform plugin to reinstall, an X server that died).
//
//   Shown        passes to Qt's own output, as before
//   Dropped      known and harmless, or Qt's library debugging (switched on
//                here) that says nothing about memory: not shown
//   OutOfMemory  memory ran out (a library that could not be mapped, a
//                thread that could not start, the X connection's buffers):
//                the program ends with the one line of exitOutOfMemory()
//   OutOfMemoryIfShort  a failure that memory may cause (the platform plugin
//                that did not start, the keyboard's map), after which Qt
//                may hang or blame the installation: out of memory when too
//                little is left for the rest of the start, else as the
//                message's type says
//   DroppedUnlessShort  a store Qt goes on without (the window's backing
//                store in shared memory: Qt then draws through an image of
//                its own of the size the message names): out of memory when
//                that much cannot be had besides the rest of the run's
//                needs, else not shown
//   DisplayLost  the X connection broke (the server died or went away): the
//                program's own line, exit code 1, before Xlib adds its own
//   Fatal        any other fatal message: its first line, exit code 1
enum class QtMessageFate { Shown, Dropped, OutOfMemoryIfShort, DroppedUnlessShort, OutOfMemory, DisplayLost, Fatal };

QtMessageFate qtMessageFate(QtMsgType type, const char* category, const QString& message);

// The address space a message's fate of OutOfMemoryIfShort or
// DroppedUnlessShort asks to be free: the rest of the start's (a thread's
// stack), and the size of the store that the message names ("... for size
// N"), which Qt allocates next in its place.
std::size_t roomNeededAfter(const QString& message);

// Installs the handler that acts on the fates above, with `programName` in
// front of the program's own lines. Qt's library debugging is switched on
// here so that a library load that fails for want of memory is
// known for what it is. The file of logging rules that QT_LOGGING_CONF names
// is not read: the program reads no settings, and a file that never ends (a
// FIFO) would hold up the start.
void handleQtMessages(const char* programName);

} // namespace app
