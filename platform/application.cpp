#include "application.h"

#include <QFileInfo>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>

#include "error_box.h"
#include "fonts.h"
#include "form_accessible.h"
#include "look.h"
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

Application::Application(int& argc, char** argv, const char* programName)
    : QApplication(argc, argv)
    , m_programName(programName)
{
    // The title is the application's name everywhere the desktop shows one:
    // WM_CLASS and the error box. The display name stays unset because Qt
    // would append it to every window caption.
    setApplicationName(titleFromExecutable(QString::fromLocal8Bit(programName)));
    m_started = startUp([this] { setUp(); }, QStringLiteral("while starting"));
}

void Application::setUp()
{
    setDesktopFileName(QStringLiteral(RESISTOR_APP_ID)); // resources/CMakeLists.txt
    setQuitOnLastWindowClosed(false);
    installFormAccessibility();

    setStyle(new ClassicStyle);
    setPalette(classicPalette());
    registerEmbeddedFonts();
    setFont(classicFont());

    setWindowIcon(picture::loadIcon(QStringLiteral(":/resistor.ico")));

    if (const QScreen* screen = primaryScreen())
        m_screenDepth = screen->depth();
}

bool Application::startUp(const std::function<void()>& step, const QString& where) const
{
    return catching(step, [this, &where](const QString& kind, const QString& text) {
        showStartupError(QString::fromLocal8Bit(m_programName), kind, where, text);
    });
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort: our handlers catch their own errors, but nothing may
    // unwind through Qt's frames.
    // A modal box must not open inside a paint: its event loop would paint
    // again into the unfinished one.
    const auto report = [event](const QString&, const QString& text) {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            postError(text);
        else
            showError(text);
    };
    bool handled = false;
    catching([&] { handled = QApplication::notify(receiver, event); }, report);
    return handled;
}

} // namespace platform
