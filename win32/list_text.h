// The list field's text as a Windows edit control holds it: UTF-16, its only
// line break CR LF. Lines are cut by the rule of listio/line_breaks.h, so
// the field shows, line for line, what Calculate sums.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zoruka::win32 {

// `text` with each line break, lone LF and lone CR included, made CR LF: an
// edit control shows no break at a lone one, where Calculate would see one.
// The lines stay the same lines.
std::wstring WithFieldLineBreaks(std::wstring_view text);
std::string WithFieldLineBreaks(std::string_view text);

// The lines of `text` joined by LF.
std::string LinesJoinedByLf(std::string_view text);

// Where text line `line` (from 1) of `text` begins and ends, its break left
// out; nothing when the text has fewer lines.
std::optional<std::pair<std::size_t, std::size_t>> LineSpan(std::wstring_view text, std::size_t line);

// The text a file's bytes show as: valid UTF-8 as it is (a byte-order mark
// stays a character, as on Linux), other bytes read in the system's ANSI
// code page; lines broken as the field breaks them.
std::string FileBytesAsText(std::string_view bytes);

}  // namespace zoruka::win32
