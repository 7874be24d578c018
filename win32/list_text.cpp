/*
 * Cuts text into lines by listio's break rule and puts the lines together again with one kind of
 * break, or finds where one line stands. ForEachLineSpan does the cutting for both JoinLines and
 * LineSpan, so joined text and line numbers rest on the same lines.
 */
#include "win32/list_text.h"

#include "listio/line_breaks.h"
#include "platform/windows/utf16.h"

namespace zoruka::win32 {
namespace {

// Calls line(begin, end) for each line of text, in order, by the rule.
template <class Char, class F>
void ForEachLineSpan(std::basic_string_view<Char> text, F&& line) {
  const Char* const begin = text.data();
  const Char* const end = begin + text.size();
  const Char* p = begin;
  while (p != end) {
    const Char* q = listio::FindLineBreakPlain(p, end);
    if (!line(static_cast<std::size_t>(p - begin), static_cast<std::size_t>(q - begin))) return;
    // Steps over the whole break, or stops at the end. A break that ends the text starts no
    // further line: "a\n" gives the one span (0, 1), and empty text gives none.
    p = q == end ? q : q + listio::LineBreakLength(q, end);
  }
}

// The walk drops a closing break, so final_break decides whether it comes back: "a\rb\n" becomes
// "a\r\nb\r\n" for the field, but "a\nb" in LinesJoinedByLf.
template <class Char>
std::basic_string<Char> JoinLines(std::basic_string_view<Char> text, std::basic_string_view<Char> separator,
                                  bool final_break) {
  std::basic_string<Char> out;
  out.reserve(text.size() + text.size() / 16);
  bool first = true;
  ForEachLineSpan(text, [&](std::size_t b, std::size_t e) {
    if (!first) out.append(separator);
    first = false;
    out.append(text.substr(b, e - b));
    return true;
  });
  // A text that ended in a break keeps one, so that the field's caret may
  // stand on the empty line after it.
  if (final_break && !text.empty() && listio::IsLineBreak(text.back())) out.append(separator);
  return out;
}

}  // namespace

std::wstring WithFieldLineBreaks(std::wstring_view text) { return JoinLines(text, std::wstring_view(L"\r\n"), true); }

std::string WithFieldLineBreaks(std::string_view text) { return JoinLines(text, std::string_view("\r\n"), true); }

std::string LinesJoinedByLf(std::string_view text) { return JoinLines(text, std::string_view("\n"), false); }

std::optional<std::pair<std::size_t, std::size_t>> LineSpan(std::wstring_view text, std::size_t line) {
  std::optional<std::pair<std::size_t, std::size_t>> span;
  std::size_t number = 0;
  ForEachLineSpan(text, [&](std::size_t b, std::size_t e) {
    // Counted before the comparison, so the first line is 1 and a `line` of 0 finds nothing.
    if (++number != line) return true;
    span.emplace(b, e);
    return false;
  });
  return span;
}

std::string FileBytesAsText(std::string_view bytes) {
  // The conversion serves only as a test here; the UTF-8 bytes themselves go on.
  if (platform::Utf16OfUtf8(bytes)) return WithFieldLineBreaks(bytes);
  return WithFieldLineBreaks(platform::Utf8OfUtf16(platform::Utf16OfAnsi(bytes)));
}

}  // namespace zoruka::win32
