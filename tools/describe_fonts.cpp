// Writes what fontconfig makes of each embedded face as the build found it,
// for the program to register the faces without reading them again:
//
//   describe_fonts OUTPUT.h NAME FONT-FILE [NAME FONT-FILE...]
//
// OUTPUT.h gets one function per face, `FcPattern* NAME()`, that builds the
// pattern fontconfig's FcFreeTypeQueryFace makes of the face, element by
// element, without its file and index, which the program adds as it
// registers the face. Exit code 1 and one line on stderr if a face cannot be
// read or its pattern holds a kind of value the header cannot build.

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

std::string quoted(const char* text)
{
    std::string result = "\"";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            result += '\\';
            result += *c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            result += escaped;
        } else {
            result += *c;
        }
    }
    return result + "\"";
}

// The characters as ranges {first, last}.
std::string charsetRanges(const FcCharSet* charset)
{
    std::string ranges;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    long first = -1, last = -1;
    for (FcChar32 base = FcCharSetFirstPage(charset, map, &next); base != FC_CHARSET_DONE;
         base = FcCharSetNextPage(charset, map, &next)) {
        for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
            for (int bit = 0; bit < 32; ++bit) {
                if (!(map[word] & (1u << bit)))
                    continue;
                const long c = base + word * 32 + bit;
                if (c == last + 1) {
                    last = c;
                    continue;
                }
                if (first >= 0)
                    ranges += "{" + std::to_string(first) + ", " + std::to_string(last) + "}, ";
                first = last = c;
            }
        }
    }
    if (first >= 0)
        ranges += "{" + std::to_string(first) + ", " + std::to_string(last) + "}";
    return ranges;
}

std::string langs(const FcLangSet* langset)
{
    FcStrSet* set = FcLangSetGetLangs(langset);
    FcStrList* list = FcStrListCreate(set);
    std::string result;
    while (FcChar8* lang = FcStrListNext(list))
        result += quoted(reinterpret_cast<const char*>(lang)) + ", ";
    FcStrListDone(list);
    FcStrSetDestroy(set);
    return result;
}

std::string builder(FT_Library library, const char* name, const char* path)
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

    std::string code = "inline FcPattern* " + std::string(name) + "()\n{\n    FcPattern* p = FcPatternCreate();\n";
    FcPatternIter iter;
    FcPatternIterStart(pattern, &iter);
    do {
        const char* object = FcPatternIterGetObject(pattern, &iter);
        if (!object)
            break;
        for (int i = 0; i < FcPatternIterValueCount(pattern, &iter); ++i) {
            FcValue value;
            if (FcPatternIterGetValue(pattern, &iter, i, &value, nullptr) != FcResultMatch)
                fail(std::string("cannot read ") + object + " of " + path);
            const std::string add = "    FcPatternAdd";
            const std::string key = quoted(object);
            switch (value.type) {
            case FcTypeInteger:
                code += add + "Integer(p, " + key + ", " + std::to_string(value.u.i) + ");\n";
                break;
            case FcTypeDouble: {
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", value.u.d);
                code += add + "Double(p, " + key + ", " + number + ");\n";
                break;
            }
            case FcTypeString:
                code += add + "String(p, " + key + ", reinterpret_cast<const FcChar8*>("
                        + quoted(reinterpret_cast<const char*>(value.u.s)) + "));\n";
                break;
            case FcTypeBool:
                code += add + "Bool(p, " + key + ", " + (value.u.b ? "FcTrue" : "FcFalse") + ");\n";
                break;
            case FcTypeCharSet:
                code += "    {\n        static constexpr FcChar32 ranges[][2] = {" + charsetRanges(value.u.c)
                        + "};\n        FcCharSet* c = FcCharSetCreate();\n"
                          "        for (const auto& range : ranges)\n"
                          "            for (FcChar32 ch = range[0]; ch <= range[1]; ++ch)\n"
                          "                FcCharSetAddChar(c, ch);\n"
                          "        FcPatternAddCharSet(p, " + key + ", c);\n        FcCharSetDestroy(c);\n    }\n";
                break;
            case FcTypeLangSet:
                code += "    {\n        static constexpr const char* langs[] = {" + langs(value.u.l)
                        + "};\n        FcLangSet* l = FcLangSetCreate();\n"
                          "        for (const char* lang : langs)\n"
                          "            FcLangSetAdd(l, reinterpret_cast<const FcChar8*>(lang));\n"
                          "        FcPatternAddLangSet(p, " + key + ", l);\n        FcLangSetDestroy(l);\n    }\n";
                break;
            default:
                fail(std::string("no builder for ") + object + " of " + path);
            }
        }
    } while (FcPatternIterNext(pattern, &iter));
    FcPatternDestroy(pattern);
    return code + "    return p;\n}\n\n";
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
                         "#include <fontconfig/fontconfig.h>\n\nnamespace platform::font_descriptions {\n\n";
    for (int i = 2; i < argc; i += 2)
        header += builder(library, argv[i], argv[i + 1]);
    header += "} // namespace platform::font_descriptions\n";
    FT_Done_FreeType(library);

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out || std::fputs(header.c_str(), out) < 0 || std::fclose(out) != 0)
        fail(std::string("cannot write ") + argv[1]);
    return 0;
}
