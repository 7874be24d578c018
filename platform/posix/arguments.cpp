#include "platform/arguments.h"

namespace zoruka::platform {

// The arguments arrive as the bytes the user's shell gave, UTF-8 on any
// system this builds for.
std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace zoruka::platform
