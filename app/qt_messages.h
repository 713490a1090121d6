#pragma once

#include <QString>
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
//   Fatal        any other fatal message: its first line, exit code 1
enum class QtMessageFate { Shown, Dropped, OutOfMemoryIfShort, OutOfMemory, Fatal };

QtMessageFate qtMessageFate(QtMsgType type, const char* category, const QString& message);

// Installs the handler that acts on the fates above, with `programName` in
// front of the program's own lines. Qt's library debugging is switched on
// here so that a library load that fails for want of memory is
// known for what it is.
void handleQtMessages(const char* programName);

} // namespace app
