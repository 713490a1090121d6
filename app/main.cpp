// The program's start-up, step by step, and its shutdown in reverse. The
// command line and the environment change nothing the user sees.

#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/deadline.h"
#include "app/display.h"
#include "app/environment.h"
#include "app/font_config.h"
#include "app/limits.h"
#include "app/out_of_memory.h"
#include "app/program_name.h"
#include "app/qt_messages.h"
#include "app/session_bus.h"
#include "app/termination.h"
#include "calc/band_state.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "ui/form1.h"

namespace {

void report(const char* name, const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", name, line.c_str());
}

// Qt 6.4's Wayland client can hang tearing itself down: its display's
// destructor waits for an event thread that may be blocked reading the
// compositor's socket. Once the window and all it owns are gone, the process
// on Wayland ends without it, leaving the rest to the kernel.
int leave(int code)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}

// The session's end is handled from before the libraries' own start-up code
// (Qt's static initialisers) runs: the executable's pre-initialisers run
// first of all, once the dynamic loader has linked everything.
void handleSessionEndEarly(int, char**, char**)
{
    app::endOnSessionSignals();
}
[[gnu::used, gnu::section(".preinit_array")]] constexpr void (*handleSessionEnd)(int, char**, char**)
    = handleSessionEndEarly;

} // namespace

int main(int argc, char* argv[])
{
    // 0. The session's end has ended the program with exit code 0 from before
    //    main(), at whatever step it comes (see handleSessionEndEarly).
    const char* const name = app::programName(argc, argv);

    // 1. Before anything else can fail: running out of memory or threads
    //    anywhere ends the program with one line, a start that stands still
    //    (a file that never ends) too, and Qt's own messages are sorted,
    //    before anything of Qt's runs on another thread. Too little address
    //    space or too few file descriptors for the start: one line, exit
    //    code 1.
    app::exitOnOutOfMemory(name);
    app::Deadline start = app::startDeadline(name);
    app::handleQtMessages(name);
    app::shareOneHeap();
    if (!app::addressSpaceSuffices())
        app::exitOutOfMemory();
    if (const std::string problem = app::checkFileDescriptors(); !problem.empty()) {
        report(name, problem);
        return 1;
    }

    // 2. The process as the window needs it, before the session bus's thread
    //    reads the environment and before the application object reads the
    //    settings and the fonts: nothing of the user's environment changes a
    //    pixel, no folder it names gives Qt a plugin, and Qt knows no font
    //    but the two the program carries.
    app::prepareEnvironment();
    app::useEmbeddedFontsOnly();

    // 3. The session bus is asked on a thread of its own while the display is
    //    chosen; the thread reads nothing of the process until checked() lets
    //    it open the connection, and from then until wait() returns neither
    //    the environment nor the locale may change. No display that can show
    //    the window: one line, exit code 1.
    app::SessionBus sessionBus;
    std::string accessibilityBus;
    if (const std::string problem = app::chooseDisplay(name, accessibilityBus); !problem.empty()) {
        report(name, problem);
        return 1;
    }
    if (const std::string warning = app::checkAccessibilityBus(accessibilityBus); !warning.empty())
        report(name, warning);
    if (const std::string warning = sessionBus.checked(); !warning.empty())
        report(name, warning);

    // 4. The application object, with the classic look. Qt would take options
    //    such as -qwindowtitle, -reverse or -display from the command line;
    //    the program takes none, so Qt sees only its name. The bus connection
    //    opens meanwhile. When its set-up fails, the "Application Error" box
    //    has been shown.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    platform::Application application(qtArgc, qtArgv, name);
    if (!application.started())
        return leave(1);
    app::TerminationSignals termination;
    // The accessibility bridge asks for the bus connection as the first
    // control is made.
    sessionBus.wait();

    // 5. The window, built from its tables over the calculator state that
    //    outlives it. When building fails, the "Application Error" box has
    //    been shown.
    calc::BandState state;
    std::unique_ptr<ui::TForm1> form = application.build<ui::TForm1>(state, application.screenDepth());
    if (!form)
        return leave(1);

    // 6. Shown at its place with the focus on its first tab stop, then the
    //    event loop. Showing may run events (Wayland waits for the
    //    compositor), so the session's end closes the window, as its own
    //    close command does, only from here; before, it ends the process.
    //    The window is up: the start's bound ends.
    form->showAtDesignedPlace();
    start.end();
    termination.listen([&form] { platform::guarded([&form] { form->Close(); }); });
    const int code = application.exec();

    // Shutdown in reverse: the window and all it owns, then the signals, the
    // calculator state and the application object as they go out of scope.
    form.reset();
    return leave(code);
}
