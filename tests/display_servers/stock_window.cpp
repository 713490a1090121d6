// A stock resizable Qt window, the control beside the program where a
// desktop lacks something: whatever goes wrong for it too is the desktop's.
//
//     wayland_stock_window [--changing | --maximised]
//
// --changing: its background turns from red to green and back, every fifth
// of a second, so that a screenshot can tell whether the desktop still shows
// what the window draws. --maximised: shown maximised.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QString>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("stock"));
    window.setAutoFillBackground(true);
    window.resize(587, 422);
    QTimer timer;
    bool red = false;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        red = !red;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, red ? QColor(255, 0, 0) : QColor(0, 255, 0));
        window.setPalette(palette);
    });
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (option == QLatin1String("--changing"))
        timer.start(200);
    if (option == QLatin1String("--maximised"))
        window.showMaximized();
    else
        window.show();
    return app.exec();
}
