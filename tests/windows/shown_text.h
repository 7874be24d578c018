// A text as the window spies print it: UTF-8 on one line, CR and LF
// written as \r and \n.
#pragma once

#include <string>

#include "platform/windows/utf16.h"

namespace zoruka::tests {

inline std::string Shown(const std::wstring& text) {
  std::string shown;
  for (char c : zoruka::platform::Utf8OfUtf16(text)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace zoruka::tests
