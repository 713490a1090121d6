#pragma once

// The application object: Qt's, with what the window expects of a classic
// desktop (the title taken from the executable, the icon, the classic style,
// palette and fonts, the form's accessibility), and the guard that keeps an
// error in an event handler from unwinding through Qt.
//
//   Application app(argc, argv);
//   auto form = app.build<TForm1>(state, app.screenDepth());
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

    Application(int& argc, char** argv);

    // Bits per pixel of the primary screen, read once at start. The window
    // takes it as a constructor argument, so tests can act as another screen.
    int screenDepth() const { return m_screenDepth; }

    // Builds the main form with `args`. When that throws, shows the start-up
    // box and returns null; running out of memory is left to the process,
    // since no box can be built without memory.
    template <typename Form, typename... Args>
    std::unique_ptr<Form> build(Args&&... args)
    {
        std::unique_ptr<Form> form;
        if (!buildForm([&] { form = std::make_unique<Form>(std::forward<Args>(args)...); }))
            return nullptr;
        return form;
    }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Runs the form's construction; on an exception shows the start-up box.
    static bool buildForm(const std::function<void()>& build);

    int m_screenDepth = 24;
};

} // namespace platform
