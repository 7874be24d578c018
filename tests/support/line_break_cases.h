// Where lines end, as cases: the one table that every reader of line breaks
// is checked against, the plain rule of line_breaks.h and its fast forms
// alike (the eight-byte search, the splitter of blocks, the column's masks,
// the Open command's adjustment, the list field of the window).
//
// The texts hold no zero byte, which some readers cut at, and are valid
// UTF-8, which the window's field takes.
#pragma once

#include <string>
#include <vector>

namespace zoruka::testing_support {

struct LineBreakCase {
  const char* why;
  std::string text;
  std::vector<std::string> lines;
};

inline const std::vector<LineBreakCase>& LineBreakCases() {
  static const std::vector<LineBreakCase> cases = {
      {"empty text has no lines", "", {}},
      {"one line without a break", "1", {"1"}},
      {"the empty line after a final break is not a line", "1\r\n2\r\n3\r\n", {"1", "2", "3"}},
      {"lone LF", "1\n2\n", {"1", "2"}},
      {"lone CR", "1\r2", {"1", "2"}},
      {"lone CR, last", "1\r", {"1"}},
      {"CR LF, last", "25\r\n", {"25"}},
      {"CR CR LF is a lone CR, then CR LF", "1\r\r\n2", {"1", "", "2"}},
      {"CR LF LF is CR LF, then a lone LF", "1\r\n\n2", {"1", "", "2"}},
      {"LF CR is two breaks", "\n\r", {"", ""}},
      {"LF CR between lines is two breaks", "1\n\r2", {"1", "", "2"}},
      {"CR CR is two breaks", "\r\r", {"", ""}},
      {"CR LF CR LF is two breaks", "\r\n\r\n", {"", ""}},
      {"two final breaks leave an empty line", "1\n\n", {"1", ""}},
      {"a lone break is one empty line", "\r\n", {""}},
      {"every kind in a row", "1\r\n20\r300\n4000\r\n5", {"1", "20", "300", "4000", "5"}},
      {"runs of CRs and LFs", "7\r\r\r\n\n\n8", {"7", "", "", "", "", "8"}},
      {"a long line, past an eight-byte step", "123456789012345\r0.25\n-3", {"123456789012345", "0.25", "-3"}},
      {"bytes other than CR and LF are kept", "\t1 \x01\xE3\x81\x82", {"\t1 \x01\xE3\x81\x82"}},
  };
  return cases;
}

// Whether the text's last character is a line break.
inline bool EndsWithLineBreak(const LineBreakCase& c) {
  return !c.text.empty() && (c.text.back() == '\r' || c.text.back() == '\n');
}

// The text with every line break CR LF: what the Open command makes of it
// and what the list field gives back.
inline std::string WithCrLf(const LineBreakCase& c) {
  std::string out;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    if (i != 0) out += "\r\n";
    out += c.lines[i];
  }
  if (EndsWithLineBreak(c)) out += "\r\n";
  return out;
}

}  // namespace zoruka::testing_support
