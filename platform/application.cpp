#include "application.h"

#include <QFileInfo>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <exception>
#include <new>

#include "error_box.h"
#include "fonts.h"
#include "form_accessible.h"
#include "look.h"
#include "picture/error.h"
#include "picture/icon.h"

namespace platform {

namespace {

// The Windows style as it is, but for the menu bar's extension button, which
// shows only when the bar's commands overflow it (the window's one command
// never does): its icon would be read at start-up through Qt's image
// plugins.
class ClassicStyle : public QProxyStyle {
public:
    ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) { }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

QString Application::titleFromExecutable(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    name.truncate(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The title is the application's name everywhere the desktop shows one:
    // WM_CLASS and the error box. The display name stays unset because Qt
    // would append it to every window caption.
    setApplicationName(titleFromExecutable(QString::fromLocal8Bit(argv[0])));
    setDesktopFileName(QStringLiteral("example.omnichi.resistor"));
    setQuitOnLastWindowClosed(false);
    installFormAccessibility();

    setStyle(new ClassicStyle);
    setPalette(classicPalette());
    registerEmbeddedFonts();
    setFont(classicFont());

    setWindowIcon(loadIcon(QStringLiteral(":/resistor.ico")));

    if (const QScreen* screen = primaryScreen())
        m_screenDepth = screen->depth();
}

bool Application::buildForm(const std::function<void()>& build)
{
    try {
        build();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const Error& e) {
        showStartupError(QString::fromStdString(e.kind()), QStringLiteral("while creating the main window"),
                         QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        showStartupError(QStringLiteral("Exception"), QStringLiteral("while creating the main window"),
                         QString::fromUtf8(e.what()));
    }
    return false;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort: our handlers catch their own errors, but nothing may
    // unwind through Qt's frames.
    // A modal box must not open inside a paint: its event loop would paint
    // again into the unfinished one.
    const auto report = [event](const QString& text) {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            postError(text);
        else
            showError(text);
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace platform
