#pragma once

// The application object: Qt's, with what the window expects of a classic
// desktop (the title taken from the executable, the icon, the classic style,
// palette and fonts, the form's accessibility), and the guard that keeps an
// error in an event handler from unwinding through Qt.
//
//   Application app(argc, argv, app::programName(argc, argv));
//   if (!app.started())
//       return 1;    // the "Application Error" box has been shown
//   auto form = app.build<ui::TForm1>(state, app.screenDepth());
//   if (!form)
//       return 1;    // the "Application Error" box has been shown
//   form->showAtDesignedPlace();
//   return app.exec();

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class Application : public QApplication {
public:
    // The application title derived from an executable's path: the file name
    // cut at its first full stop, first letter upper case, the rest lower
    // ("/usr/bin/resistor" gives "Resistor", "CALC.EXE" gives "Calc").
    static QString titleFromExecutable(const QString& path);

    // `programName` (the executable's, app/program_name.h) gives the application title and the start-up
    // box's module, and must live for the whole run. When the set-up fails
    // (an embedded font that does not load), the start-up box has been shown
    // and started() is false.
    Application(int& argc, char** argv, const char* programName);

    bool started() const { return m_started; }

    // Bits per pixel of the primary screen, read once at start. The window
    // takes it as a constructor argument, so tests can act as another screen.
    int screenDepth() const { return m_screenDepth; }

    // Builds the main form with `args`. When that throws, shows the start-up
    // box and returns null.
    template <typename Form, typename... Args>
    std::unique_ptr<Form> build(Args&&... args)
    {
        std::unique_ptr<Form> form;
        if (!startUp([&] { form = std::make_unique<Form>(std::forward<Args>(args)...); },
                     QStringLiteral("while creating the main window")))
            return nullptr;
        return form;
    }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Runs a step of the start; on an exception shows the start-up box, which
    // says `where` it failed.
    bool startUp(const std::function<void()>& step, const QString& where) const;

    void setUp();

    const char* m_programName;
    bool m_started = false;
    int m_screenDepth = 24;
};

} // namespace platform
