#pragma once

namespace app {

// The name the program goes by when it was started without one (an empty
// argv[0]): the executable's installed name.
inline constexpr char defaultProgramName[] = "resistor";

// The program's name as its own lines ("resistor: out of memory") and the
// start-up box give it: the file name of the executable as it was started.
const char* programName(int argc, char* argv[]);

} // namespace app
