#include "environment.h"

#include <QGuiApplication>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace app {

namespace {

// The C locale in UTF-8, which glibc's own package installs everywhere.
constexpr char utf8Locale[] = "C.UTF-8";

struct LocaleCategory {
    int category;
    const char* variable;
};

// Every category of glibc's but the character set.
constexpr LocaleCategory otherCategories[] = {
    {LC_NUMERIC, "LC_NUMERIC"},
    {LC_TIME, "LC_TIME"},
    {LC_COLLATE, "LC_COLLATE"},
    {LC_MONETARY, "LC_MONETARY"},
    {LC_MESSAGES, "LC_MESSAGES"},
    {LC_PAPER, "LC_PAPER"},
    {LC_NAME, "LC_NAME"},
    {LC_ADDRESS, "LC_ADDRESS"},
    {LC_TELEPHONE, "LC_TELEPHONE"},
    {LC_MEASUREMENT, "LC_MEASUREMENT"},
    {LC_IDENTIFICATION, "LC_IDENTIFICATION"},
};

void useUtf8CharacterSet()
{
    // Qt hands the caption to Xlib as UTF-8 for the legacy title property,
    // and Xlib reads it in the locale's character set: in the C locale or a
    // Latin-1 one that is mojibake. Only the character set is overridden,
    // and a category whose locale is missing; the program formats nothing
    // through the locale. The locale is left as the application object will
    // set it again, so that its start-up finds nothing to change while the
    // session bus opens on another thread.
    if (std::setlocale(LC_ALL, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    // Here the settings name a locale whose character set is not UTF-8, or
    // one that is not installed (a container, an ssh session from another
    // machine): then setlocale() fails as a whole, leaving every category at
    // C. The settings are changed so that every category loads and the
    // character set is UTF-8. LC_ALL decides every category alone.
    if (!qEnvironmentVariableIsEmpty("LC_ALL")) {
        qputenv("LC_ALL", utf8Locale);
    } else {
        // A category that does not load gets the C locale, which is always
        // there; the others keep what the settings name.
        for (const auto& [category, variable] : otherCategories) {
            if (!std::setlocale(category, ""))
                qputenv(variable, "C");
        }
        if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
            qputenv("LC_CTYPE", utf8Locale);
    }
    std::setlocale(LC_ALL, "");
}

} // namespace

void prepareEnvironment()
{
    // Qt 6 always scales by the screen's resolution unless told otherwise, and
    // a user's scale settings would move every control.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The style's metrics (the radio circle, the focus mark, the button face)
    // follow the screen's logical resolution, which Xft.dpi, QT_FONT_DPI or
    // the screen's physical size would set. The window is drawn at 96 dpi.
    qputenv("QT_FONT_DPI", "96");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_USE_PHYSICAL_DPI");
    qunsetenv("QT_STYLE_OVERRIDE");
    // Nothing in the window takes text, so no input method (the compose
    // plugin by default, ibus or fcitx where the desktop asks for one) is
    // loaded or connected to.
    qputenv("QT_IM_MODULE", "none");
    // Qt's plugins come from where Qt and the program are installed only: a
    // folder named in the environment could bring another platform plugin,
    // theme, input context or accessibility bridge. (Setting Qt's library
    // paths instead would have Qt work them out twice.)
    qunsetenv("QT_PLUGIN_PATH");
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The menu bar is always the window's own; asking the desktop for a
    // global one would be a synchronous call on the session bus.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The look is the program's own (platform/look.h). Told so, Qt and the
    // platform theme plugins apply none of the desktop's palette, fonts or
    // style sheets; qt6ct would otherwise set its font and the user's style
    // sheet on the application once the event loop runs.
    QGuiApplication::setDesktopSettingsAware(false);
    // The window looks the same on every desktop, and Qt reads the desktop's
    // name for two choices that would change it: its font engine lets the X
    // resources' Xft.antialias override the program's font rules
    // (app/font_config.h) on every desktop but KDE's and two others (Qt 6.8),
    // and on Wayland it gives the window GNOME's own frame on GNOME. Named
    // KDE, Qt takes neither; the platform theme follows the name in no case
    // here, and Qt's ways of starting other programs, which also read it,
    // the program never uses.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    // The program opens no files, links or colour pickers, so it has no use
    // for the desktop portal; Qt 6.8 on asks it for its screenshot version
    // at the start, and from 6.9 also registers the program with it, and says
    // on stderr where the session has no portal.
    qputenv("QT_NO_XDG_DESKTOP_PORTAL", "1");
    useUtf8CharacterSet();
}

} // namespace app
