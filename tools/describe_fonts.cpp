// Writes the fontconfig description of each embedded face as the build found
// it, for the program to register the faces without reading them again:
//
//   describe_fonts OUTPUT.h NAME FONT-FILE [NAME FONT-FILE...]
//
// OUTPUT.h gets one string constant per face, `NAME`, holding the pattern
// fontconfig's FcFreeTypeQueryFace makes of the face (in FcNameUnparse's
// form), without its file and index, which the program adds as it registers
// the face. Exit code 1 and one line on stderr if a face cannot be read.

#include <fontconfig/fontconfig.h>
// after fontconfig.h, which it needs
#include <fontconfig/fcfreetype.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& line)
{
    std::fprintf(stderr, "describe_fonts: %s\n", line.c_str());
    std::exit(1);
}

std::string describe(FT_Library library, const char* path)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0)
        fail(std::string("cannot read ") + path);
    FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(path), 0, nullptr);
    FT_Done_Face(face);
    if (!pattern)
        fail(std::string("fontconfig cannot describe ") + path);
    FcPatternDel(pattern, FC_FILE);
    FcPatternDel(pattern, FC_INDEX);
    FcChar8* text = FcNameUnparse(pattern);
    FcPatternDestroy(pattern);
    if (!text)
        fail(std::string("fontconfig cannot write the description of ") + path);
    std::string result(reinterpret_cast<const char*>(text));
    FcStrFree(text);
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || argc % 2 != 0)
        fail("usage: describe_fonts OUTPUT.h NAME FONT-FILE [NAME FONT-FILE...]");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        fail("cannot start FreeType");
    std::string header = "// Written by tools/describe_fonts at build time; do not edit.\n#pragma once\n\n"
                         "namespace platform::font_descriptions {\n\n";
    for (int i = 2; i < argc; i += 2) {
        const std::string text = describe(library, argv[i + 1]);
        if (text.find(")\"") != std::string::npos)
            fail(std::string("the description of ") + argv[i + 1] + " does not fit a raw string");
        header += "inline constexpr char " + std::string(argv[i]) + "[] = R\"(" + text + ")\";\n";
    }
    header += "\n} // namespace platform::font_descriptions\n";
    FT_Done_FreeType(library);

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(header.c_str(), out) < 0 || std::fclose(out) != 0)
        fail(std::string("cannot write ") + argv[1]);
    return 0;
}
