// The program: start the platform, build the one window, run the event loop,
// shut down in reverse.
//
// Start-up: first how running out of memory ends the process and which of
// Qt's messages reach stderr, before the session bus's thread can report
// anything; then the display the window goes to (or one line on stderr and
// exit code 1 when there is none that can show it), the application object
// (title from the executable's name, icon, classic look, fonts, the screen's
// depth for the picture decoder), then the window with its controls, picture
// header and bindings, shown with the focus on its first tab stop. The
// session bus is asked and opened on a thread of its own meanwhile, from the
// display's check until the window is built (session_bus.h). Shutdown:
// the window and all it owns, then the calculator state, then the
// application object. The command line and the environment change nothing.

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "calc/band_state.h"
#include "platform/application.h"
#include "platform/display.h"
#include "platform/out_of_memory.h"
#include "platform/qt_messages.h"
#include "platform/session_bus.h"
#include "ui/form1.h"

int main(int argc, char* argv[])
{
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* const name = argc > 0 ? (slash ? slash + 1 : argv[0]) : "resistor";
    platform::exitOnOutOfMemory(name);
    platform::handleQtMessages(name);
    platform::Application::prepareProcess();
    platform::SessionBus sessionBus;
    if (const std::string problem = platform::chooseDisplay(); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, problem.c_str());
        return 1;
    }
    if (const std::string warning = sessionBus.checked(); !warning.empty())
        std::fprintf(stderr, "%s: %s\n", name, warning.c_str());

    // Qt would take options such as -qwindowtitle, -reverse or -display from
    // the command line; the program takes none, so Qt sees only its name.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    platform::Application application(qtArgc, qtArgv);
    sessionBus.wait();
    // Lives for the whole run and outlives the window that fills it in.
    BandState state;
    const int code = application.run<TForm1>(state, application.screenDepth());
    // Qt 6.4's Wayland client can hang tearing itself down: its display's
    // destructor waits for an event thread that may be blocked reading the
    // compositor's socket. The window and all it owns are gone by now, so on
    // Wayland the process ends here, leaving the rest to the kernel.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
