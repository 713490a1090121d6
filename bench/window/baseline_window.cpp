// The bare Qt window of bare_window.h as a program of its own, for
// compare.py to start next to the resistor program: same frame, same
// controls, a picture made in memory instead of a decoded one. It takes no
// arguments; it ends when its window is closed (Ctrl+Q or the window
// manager's close request) with exit code 0.

#include "bare_window.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/resistor.ico")));
    const auto window = bare::makeWindow();
    window->show();
    return QApplication::exec();
}
