// Finding one byte in a block: the C library's memchr, where it is fast.
#pragma once

#include <cstddef>

namespace zoruka::platform {

// The first `byte` in [data, data + size), or nullptr. glibc's memchr reads
// a vector at a time; the Windows C runtime's (msvcrt) goes byte by byte,
// six times slower over a large list (43 ms against 7 ms for 95 MB), so
// there it is a search of our own.
const char* FindByte(const char* data, std::size_t size, char byte) noexcept;

}  // namespace zoruka::platform
