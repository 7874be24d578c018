// The program's own file, for what tells the user where a failure happened.
#pragma once

#include <string>

namespace zoruka::platform {

// The name of the running program's file, without its folder: the file the
// system started, even when it was started through a link or under another
// name. Where the system cannot say, the last part of `argv0` (the path the
// program was started by, as main() got it; null for none).
std::string ProgramFileName(const char* argv0);

}  // namespace zoruka::platform
