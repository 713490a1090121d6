/*
 * Points into argv[0] or at the default name, copying nothing.
 */
#include "program_name.h"

#include <cstring>

namespace app {

const char* programName(int argc, char* argv[])
{
    if (argc < 1 || !argv[0] || !*argv[0])
        return defaultProgramName;
    // "bin/" has nothing after its slash, so it stays whole.
    const char* slash = std::strrchr(argv[0], '/');
    return slash && slash[1] ? slash + 1 : argv[0];
}

} // namespace app
