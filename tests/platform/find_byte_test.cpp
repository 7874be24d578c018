// FindByte against a plain search, wherever the byte stands relative to the
// search's 16- and 64-byte steps and to the block's alignment.
#include "platform/find_byte.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using zoruka::platform::FindByte;

const char* PlainFind(const char* data, std::size_t size, char byte) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == byte) return data + i;
  }
  return nullptr;
}

TEST(FindByte, FindsTheFirstAtEveryPlaceAndAlignment) {
  // A zero, a CR and a byte above 0x7F (negative as a char), each among
  // bytes that differ from it by one bit.
  for (const char byte : {'\0', '\r', static_cast<char>(0xFF)}) {
    std::vector<char> buffer(16 + 200);
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t size = 0; size <= 200; size += (size < 140 ? 1 : 7)) {
        char* data = buffer.data() + align;
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(byte ^ 1);
        SCOPED_TRACE(testing::Message() << "byte " << int(byte) << ", align " << align << ", size " << size);
        ASSERT_EQ(FindByte(data, size, byte), nullptr);
        for (std::size_t at = 0; at < size; ++at) {
          data[at] = byte;
          // A second one later must not be taken for the first.
          if (at + 17 < size) data[at + 17] = byte;
          ASSERT_EQ(FindByte(data, size, byte), PlainFind(data, size, byte)) << "at " << at;
          data[at] = static_cast<char>(byte ^ 1);
          if (at + 17 < size) data[at + 17] = static_cast<char>(byte ^ 1);
        }
        // Past the end is not looked at.
        if (size < 200) {
          data[size] = byte;
          ASSERT_EQ(FindByte(data, size, byte), nullptr);
          data[size] = static_cast<char>(byte ^ 1);
        }
      }
    }
  }
}

}  // namespace
