#include "title.h"

#include "connection.h"

#include <QtGlobal>
#include <X11/Xutil.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

enum class RightHalf { Latin1, Cyrillic };

// The next character of `utf8` from `at`, or -1 where the bytes are not UTF-8.
long nextCharacter(std::string_view utf8, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0 || at + length > utf8.size())
        return -1;
    long c = length == 1 ? lead : lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return -1;
        c = (c << 6) | (byte(at + i) & 0x3f);
    }
    static constexpr long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return -1;
    at += length;
    return c;
}

// ISO 8859-5's byte for a Cyrillic character, or 0. Xlib looks a character
// up in Latin-1 before ISO 8859-5, so what both hold (the section sign, the
// soft hyphen, the no-break space) stays Latin-1.
unsigned char cyrillicByte(long c)
{
    if ((c >= 0x401 && c <= 0x40c) || (c >= 0x40e && c <= 0x44f) || (c >= 0x451 && c <= 0x45c)
        || c == 0x45e || c == 0x45f)
        return static_cast<unsigned char>(c - 0x360);
    return c == 0x2116 ? 0xf0 : 0; // the numero sign
}

} // namespace

std::optional<LegacyText> legacyText(std::string_view utf8)
{
    LegacyText text{false, {}};
    RightHalf right = RightHalf::Latin1; // compound text starts with Latin-1 there
    for (std::size_t at = 0; at < utf8.size();) {
        const long c = nextCharacter(utf8, at);
        if (c >= 0x20 && c <= 0x7e) {
            text.bytes += static_cast<char>(c);
        } else if (c >= 0xa0 && c <= 0xff) {
            if (right != RightHalf::Latin1)
                text.bytes += "\x1b-A";
            right = RightHalf::Latin1;
            text.bytes += static_cast<char>(c);
        } else if (const unsigned char byte = cyrillicByte(c)) {
            if (right != RightHalf::Cyrillic)
                text.bytes += "\x1b-L";
            right = RightHalf::Cyrillic;
            text.compound = true;
            text.bytes += static_cast<char>(byte);
        } else {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace platform::x11

// Qt writes a window's WM_NAME through Xlib's XmbTextListToTextProperty in
// the locale's character set (UTF-8: app/environment.cpp sees to that). For
// that Xlib reads and parses its locale database (the aliases, the list of
// locales and the locale's character sets, under /usr/share/X11/locale) the
// first time, on the way to the window's first paint. The program defines the
// function itself, ahead of Xlib's, and converts the texts it can as Xlib
// would, so that the database is never read for them; any other call goes to
// Xlib. The program's executable exports it for Qt's X plugin
// (platform/CMakeLists.txt), which Qt loads after the start.
extern "C" int XmbTextListToTextProperty(Display* display, char** list, int count, XICCEncodingStyle style,
                                         XTextProperty* property)
{
    if (count == 1 && list && list[0] && style == XStdICCTextStyle && property
        && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        if (const auto text = platform::x11::legacyText(list[0])) {
            xcb_atom_t encoding = XCB_ATOM_STRING;
            if (text->compound) {
                encoding = XCB_ATOM_NONE;
                if (xcb_connection_t* connection = platform::x11::connection()) {
                    static constexpr char name[] = "COMPOUND_TEXT";
                    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, sizeof name - 1, name);
                    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
                    encoding = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
                    std::free(reply);
                }
            }
            // Freed with XFree, which is free(); NUL-terminated, as Xlib's.
            auto* value = encoding != XCB_ATOM_NONE ? static_cast<unsigned char*>(std::malloc(text->bytes.size() + 1))
                                                    : nullptr;
            if (value) {
                std::memcpy(value, text->bytes.c_str(), text->bytes.size() + 1);
                *property = {value, encoding, 8, text->bytes.size()};
                return Success;
            }
        }
    }
    using Convert = int (*)(Display*, char**, int, XICCEncodingStyle, XTextProperty*);
    // Xlib came with Qt's X plugin, which is not in the executable's search
    // list: asked by name among what is loaded.
    static const auto xlibConvert = [] {
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return reinterpret_cast<Convert>(xlib ? dlsym(xlib, "XmbTextListToTextProperty") : nullptr);
    }();
    if (!xlibConvert)
        return XLocaleNotSupported;
    return xlibConvert(display, list, count, style, property);
}
