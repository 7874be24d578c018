/*
 * Hands the search to memchr: the first match's address, or null without one.
 */
#include "platform/find_byte.h"

#include <cstring>

namespace zoruka::platform {

const char* FindByte(const char* data, std::size_t size, char byte) noexcept {
  return static_cast<const char*>(std::memchr(data, static_cast<unsigned char>(byte), size));
}

}  // namespace zoruka::platform
