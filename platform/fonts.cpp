#include "fonts.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QResource>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
// after fontconfig.h, which it needs
#include <fontconfig/fcfreetype.h>

#include "picture/error.h"
#include "platform/font_descriptions.h"

namespace platform {

namespace {

struct EmbeddedFont {
    Face face;
    const char* resource;
    const char* family; // as the font file names itself
    bool hasBold;
    FcPattern* (*description)(); // fontconfig's, as the build found it
};

constexpr EmbeddedFont embeddedFonts[] = {
    {Face::MsSansSerif, ":/fonts/ms_sans_serif.ttf", "MS Sans Serif", false, font_descriptions::msSansSerif},
    {Face::TimesNewRoman, ":/fonts/LiberationSerif-Bold.ttf", "Liberation Serif", true,
     font_descriptions::liberationSerifBold},
};

// The face that registerEmbeddedFonts is handing to Qt, while it does.
struct Registering {
    const void* data = nullptr;
    qsizetype size = 0;
    FcPattern* (*description)() = nullptr;
};
Registering registering;

const EmbeddedFont& fontOf(Face face)
{
    for (const EmbeddedFont& font : embeddedFonts) {
        if (font.face == face)
            return font;
    }
    return embeddedFonts[0];
}

// The face's bytes: in place when the binary holds them uncompressed, as
// the build stores them (the font database reads them for the whole run),
// else a copy.
QByteArray faceData(const QString& resource)
{
    const QResource file(resource);
    if (file.isValid() && file.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), file.size());
    QFile copy(resource);
    return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
}

} // namespace

void registerEmbeddedFonts()
{
    for (const EmbeddedFont& font : embeddedFonts) {
        const QByteArray data = faceData(QString::fromLatin1(font.resource));
        registering = {data.constData(), data.size(), font.description};
        const int id = QFontDatabase::addApplicationFontFromData(data);
        registering = {};
        if (id < 0)
            throw Error("EFontError", std::string("Cannot load the font ") + font.resource);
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

// Qt registers a font given as data by asking fontconfig to describe it, and
// fontconfig reads the whole face for that: every glyph's coverage, the
// languages the coverage serves, the tables. For the embedded faces the
// build has asked once (tools/describe_fonts), so the program defines the
// function itself, ahead of fontconfig's: for the face being registered it
// gives the same description, with the file name and index Qt asked for;
// any other face goes to fontconfig.
extern "C" FcPattern* FcFreeTypeQueryFace(const FT_Face face, const FcChar8* file, unsigned int id,
                                          FcBlanks* blanks)
{
    const platform::Registering& current = platform::registering;
    if (current.description && face && face->stream && id == 0 && face->stream->base == current.data
        && static_cast<qsizetype>(face->stream->size) == current.size) {
        if (FcPattern* pattern = current.description()) {
            if (FcPatternAddString(pattern, FC_FILE, file) && FcPatternAddInteger(pattern, FC_INDEX, 0))
                return pattern;
            FcPatternDestroy(pattern);
        }
    }
    using Query = FcPattern* (*)(const FT_Face, const FcChar8*, unsigned int, FcBlanks*);
    static const auto fontconfigQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "FcFreeTypeQueryFace"));
    return fontconfigQuery ? fontconfigQuery(face, file, id, blanks) : nullptr;
}
