// The program's own file, for what tells the user where a failure happened,
// and where the program takes the system's libraries from.
#pragma once

#include <string>

namespace zoruka::platform {

// The name of the running program's file, without its folder: the file the
// system started, even when it was started through a link or under another
// name. Where the system cannot say, the last part of `argv0` (the path the
// program was started by, as main() got it; null for none).
std::string ProgramFileName(const char* argv0);

// Called first thing in main(), before anything could load a library on
// demand: where the system searches the program's own folder and the
// current folder for a library it loads later (Windows), only its own
// folder is searched from then on, so that a library left beside the
// program, say in a Downloads folder, under the name of one of the
// system's is never loaded. Nothing where the system never searches there.
void LoadLibrariesOnlyFromTheSystem() noexcept;

}  // namespace zoruka::platform
