#include "fonts.h"

#include <QFontDatabase>

#include "base/error.h"
#include "base/resource.h"

namespace platform {

namespace {

struct EmbeddedFont {
    Face face;
    const char* resource;
    const char* family; // as the font file names itself
    bool hasBold;
};

constexpr EmbeddedFont embeddedFonts[] = {
    {Face::MsSansSerif, ":/fonts/ms_sans_serif.ttf", "MS Sans Serif", false},
    {Face::TimesNewRoman, ":/fonts/LiberationSerif-Bold.ttf", "Liberation Serif", true},
};

const EmbeddedFont& fontOf(Face face)
{
    for (const EmbeddedFont& font : embeddedFonts) {
        if (font.face == face)
            return font;
    }
    return embeddedFonts[0];
}

} // namespace

void registerEmbeddedFonts()
{
    // The font database reads the faces in place for the whole run.
    for (const EmbeddedFont& font : embeddedFonts) {
        if (QFontDatabase::addApplicationFontFromData(base::resourceBytes(QString::fromLatin1(font.resource))) < 0)
            throw base::Error("EFontError", std::string("Cannot load the font ") + font.resource);
    }
}

QFont makeFont(Face face, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(fontOf(face).family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // The classic desktop drew its small interface text without smoothing,
    // and its smoothed text in shades of grey: the colour fringes that Qt
    // gives text where the desktop (GNOME, XFCE) names a sub-pixel order in
    // Xft.rgba would be seen on no other screen.
    QFont::StyleStrategy strategy = QFont::StyleStrategy(QFont::PreferMatch | QFont::NoSubpixelAntialias);
    if (face == Face::MsSansSerif)
        strategy = QFont::StyleStrategy(strategy | QFont::NoAntialias);
    font.setStyleStrategy(strategy);
    // Light hinting, as the program's font rules give it; where a desktop is
    // named, Qt would take Xft.hintstyle instead.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    // The attributes left at their defaults are the font's own as well: a
    // widget takes the ones its font leaves open from its parent and, at the
    // top, from the application font, which a platform theme sets.
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

bool needsSyntheticBold(const QFont& font)
{
    if (!font.bold())
        return false;
    for (const EmbeddedFont& embedded : embeddedFonts) {
        if (font.family() == QLatin1String(embedded.family))
            return !embedded.hasBold;
    }
    return false;
}

} // namespace platform
