#include "fonts.h"

#include <QFile>
#include <QFontDatabase>

#include "error.h"

namespace platform {

namespace {

struct EmbeddedFont {
    Face face;
    const char* resource;
    const char* family; // as the font file names itself
};

constexpr EmbeddedFont embeddedFonts[] = {
    {Face::MsSansSerif, ":/fonts/ms_sans_serif.ttf", "MS Sans Serif"},
    {Face::TimesNewRoman, ":/fonts/LiberationSerif-Bold.ttf", "Liberation Serif"},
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
    for (const EmbeddedFont& font : embeddedFonts) {
        QFile file(QString::fromLatin1(font.resource));
        if (!file.open(QIODevice::ReadOnly) || QFontDatabase::addApplicationFontFromData(file.readAll()) < 0)
            throw Error("EFontError", std::string("Cannot load the font ") + font.resource);
    }
}

QFont makeFont(Face face, int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(fontOf(face).family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

} // namespace platform
