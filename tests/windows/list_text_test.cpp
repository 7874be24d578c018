// The list field's text on Windows: lone breaks shown as CR LF with the
// same lines, the lines Calculate reads, the span a failing line selects,
// and a file's bytes read as UTF-8 or in the ANSI code page.
#include "win32/list_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace zoruka::win32 {
namespace {

struct BreakCase {
  const char* text;
  const char* shown;  // with CR LF only
  const char* lines;  // joined by LF
};

// Every break kind, a final break or none, empty lines among them.
constexpr BreakCase kBreakCases[] = {
    {"", "", ""},
    {"1", "1", "1"},
    {"1\n", "1\r\n", "1"},
    {"1\r", "1\r\n", "1"},
    {"1\r\n", "1\r\n", "1"},
    {"1\n2\r3\r\n4", "1\r\n2\r\n3\r\n4", "1\n2\n3\n4"},
    {"\n", "\r\n", ""},
    {"\r\r\n\n", "\r\n\r\n\r\n", "\n\n"},
    {"\n\r", "\r\n\r\n", "\n"},
    {"a\r\rb\n", "a\r\n\r\nb\r\n", "a\n\nb"},
};

TEST(ListText, LoneBreaksShowAsCrLfAndTheLinesStayTheSame) {
  for (const BreakCase& c : kBreakCases) {
    EXPECT_EQ(WithFieldLineBreaks(std::string_view(c.text)), c.shown) << c.text;
    const std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
    const std::wstring wide_shown(c.shown, c.shown + std::char_traits<char>::length(c.shown));
    EXPECT_EQ(WithFieldLineBreaks(std::wstring_view(wide)), wide_shown) << c.text;
    EXPECT_EQ(LinesJoinedByLf(c.text), c.lines) << c.text;
    EXPECT_EQ(LinesJoinedByLf(c.shown), c.lines) << c.text;
  }
}

TEST(ListText, TheSpanOfALineLeavesItsBreakOut) {
  const std::wstring text = L"1\r\nabc\r\n\r\nx";
  struct {
    std::size_t line;
    std::size_t begin, end;
  } const spans[] = {{1, 0, 1}, {2, 3, 6}, {3, 8, 8}, {4, 10, 11}};
  for (const auto& s : spans) {
    const auto span = LineSpan(text, s.line);
    ASSERT_TRUE(span) << s.line;
    EXPECT_EQ(span->first, s.begin) << s.line;
    EXPECT_EQ(span->second, s.end) << s.line;
  }
  EXPECT_FALSE(LineSpan(text, 5));
  EXPECT_FALSE(LineSpan(L"", 1));
}

TEST(ListText, AFilesBytesAreUtf8OrTheAnsiCodePage) {
  // UTF-8, a byte-order mark kept as a character as on Linux.
  EXPECT_EQ(FileBytesAsText("1\n\xE3\x82\xBE\n"), "1\r\n\xE3\x82\xBE\r\n");
  EXPECT_EQ(FileBytesAsText("\xEF\xBB\xBF" "1\n"), "\xEF\xBB\xBF" "1\r\n");
  // Bytes that are not UTF-8: the ANSI code page's characters, Shift-JIS
  // under the Japanese locale this test runs in.
  ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale";
  EXPECT_EQ(FileBytesAsText("1\r\n\x83\x5D\n"), "1\r\n\xE3\x82\xBE\r\n");
}

}  // namespace
}  // namespace zoruka::win32
