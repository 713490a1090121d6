// Preloaded into the program: fontconfig can read no font face, as when
// FreeType cannot parse one.

struct FcPattern;
struct FcBlanks;

extern "C" FcPattern* FcFreeTypeQueryFace(const void*, const unsigned char*, unsigned int, FcBlanks*)
{
    return nullptr;
}
