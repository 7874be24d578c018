// The program's command line, as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace zoruka::platform {

// The arguments the program was started with, its own name first, in
// UTF-8 whatever the system's code page: a file named in Japanese reaches
// the program with its real name. `argc` and `argv` are main()'s, taken
// where the system has nothing better.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zoruka::platform
