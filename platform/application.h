#pragma once

// The application object: Qt's, set up the way the window expects a classic
// desktop to be. It owns the one form for the whole run, runs the event loop
// and reports errors that escape a handler.
//
//   Application app(argc, argv);          // title, icon, look, fonts, depth
//   return app.run<TForm1>(state, ...);  // build the form, show it, loop
//
// run() returns 0 when the loop ends through the form's close operation, and
// 1 when building the form throws (shown in the "Application Error" box).

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>

#include "picture/error.h"
#include "error_box.h"
#include "form.h"
#include "termination.h"

namespace platform {

class Application : public QApplication {
public:
    // Disables everything in the process's environment that would change the
    // window: scaling for the screen's resolution, a locale whose character
    // set cannot hold the Cyrillic captions or that is not installed. Must
    // run before the application object exists.
    static void prepareProcess();

    // The application title derived from an executable's path: the file name
    // cut at its first full stop, first letter upper case, the rest lower
    // ("/usr/bin/resistor" gives "Resistor", "CALC.EXE" gives "Calc").
    static QString titleFromExecutable(const QString& path);

    Application(int& argc, char** argv);

    // Bits per pixel of the primary screen, read once at start. The window
    // takes it as a constructor argument, so tests can act as another screen.
    int screenDepth() const { return m_screenDepth; }

    // Builds the main form with `args`, shows it and runs the event loop;
    // destroys the form when the loop ends.
    template <typename Form, typename... Args>
    int run(Args&&... args)
    {
        std::unique_ptr<Form> form;
        if (!buildForm([&] { form = std::make_unique<Form>(std::forward<Args>(args)...); }))
            return 1;
        return exec(*form);
    }

    // Shows `form` and runs the event loop until the form's close operation,
    // which the session's end (SIGTERM, SIGHUP, SIGINT) takes too.
    int exec(TForm& form);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    static void useUtf8CharacterSet();

    // Runs the form's construction; on an exception shows the start-up box.
    bool buildForm(const std::function<void()>& build);

    int m_screenDepth = 24;
    TerminationSignals m_termination;
};

} // namespace platform
