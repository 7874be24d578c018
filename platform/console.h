// Standard output and standard error as zoruka-sum writes them. All of its
// output goes through here: a file or a pipe gets exactly the bytes given,
// and a console, where the system tells one apart from its files, gets the
// characters that those UTF-8 bytes stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoruka::platform {

// Whether standard error is a terminal (a console), where control bytes in
// a message would be commands to it rather than text.
bool StandardErrorIsTerminal() noexcept;

// Writes all of `bytes` (UTF-8 text or any bytes) to standard output, going
// on after the system takes part of them or interrupts the write. Gives the
// system's own text for the failure when not all could be written.
std::optional<std::string> WriteStandardOutput(std::string_view bytes);

// The same to standard error, where nobody could be told of a failure.
void WriteStandardError(std::string_view bytes) noexcept;

}  // namespace zoruka::platform
