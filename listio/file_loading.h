// Reading a text file for the list field, as the Open command does.
//
// The file's bytes are taken as they are (no character set, no byte-order
// mark), every lone LF and lone CR becomes CR LF, and the text ends at the
// first zero byte, because the field takes a zero-terminated string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zoruka {

namespace msg {
// A text larger than the list field takes (see kListCapacityBytes below).
inline constexpr std::string_view kMemoTooLarge = "文字列の大きさが ﾒﾓ の制限を越えました";
}  // namespace msg

namespace listio {

// What the list field takes, after the line-break adjustment: at most this
// many bytes and this many lines (a text with n line breaks is n + 1 lines
// to the field). A full spreadsheet column is 1,048,576 lines; at up to 32
// bytes a line (a 15-digit number with sign, exponent and CR LF needs about
// 25) it fits twice over. The line bound is the one that holds the window's
// memory down: the field spends about 450 bytes on each line whatever its
// length, so 2^21 lines cost it about 1 GiB, where 64 MiB of one-digit lines
// alone would have cost ten.
inline constexpr std::size_t kListCapacityBytes = std::size_t{64} << 20;
inline constexpr std::size_t kListCapacityLines = std::size_t{1} << 21;
static_assert(kListCapacityLines >= 2 * std::size_t{1048576}, "two full columns must fit");
static_assert(kListCapacityBytes >= kListCapacityLines * 32, "lines of 32 bytes must fit");

struct LineBreakCount {
  std::size_t breaks = 0;  // CR LF pairs, lone LFs and lone CRs
  std::size_t lone = 0;    // lone LFs and lone CRs only
};

// The text's line breaks, counted in one pass.
LineBreakCount CountLineBreaks(std::string_view text) noexcept;

// How many LF bytes not preceded by CR, and CR bytes not followed by LF, the
// text holds: each one grows the adjusted text by one byte.
std::size_t CountLoneBreaks(std::string_view text) noexcept;

// Turns every lone LF and lone CR of `text` into CR LF, byte by byte, with no
// regard for multi-byte characters. Returns false, and leaves `text` as it
// was without copying it, when there was none; otherwise the text is copied
// once into a buffer of the final size.
bool AdjustLineBreaks(std::string& text);

// The list field's new text from the file at `path`, used as given (the
// caller passes the full path, which is also what a failure shows):
// the bytes up to the first zero byte, line breaks adjusted.
//
// Throws EFOpenError ("ﾌｧｲﾙ %s は開けません" with `path`) when the file cannot
// be opened for reading, is not a regular file, is held under an exclusive
// advisory lock, or grows, shrinks or is rewritten while it is read (see
// OpenRegularFile and InputFile::CheckUnchanged); EInvalidOperation
// ("文字列の大きさが ﾒﾓ の制限を越えました") when the file is larger than
// `capacity_bytes`, or the text after the cut and the adjustment has more
// bytes or lines than the capacity (the list field's, but for tests of the
// bounds). A read that fails is no failure: the bytes read before it are
// taken.
std::string LoadListFile(const std::string& path, std::size_t capacity_bytes = kListCapacityBytes,
                         std::size_t capacity_lines = kListCapacityLines);

}  // namespace listio
}  // namespace zoruka
