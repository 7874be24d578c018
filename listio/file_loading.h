// Reading a text file for the list field, as the Open command does.
//
// The file's bytes are taken as they are (no character set, no byte-order
// mark), every lone LF and lone CR becomes CR LF, and the text ends at the
// first zero byte, because the field takes a zero-terminated string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zoruka::listio {

// The most text the list field takes, in bytes after the line-break
// adjustment. A full spreadsheet column is 1,048,576 lines; at up to 62 bytes
// a line (a 15-digit number with sign, exponent and CR LF needs about 25)
// that fits with room to spare, while the window's copies of it (these bytes,
// the field's UTF-16 text and its layout) stay within a few hundred MiB.
inline constexpr std::size_t kListCapacityBytes = std::size_t{64} << 20;
static_assert(kListCapacityBytes >= std::size_t{1048576} * 25, "a full column of 15-digit numbers must fit");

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
// be opened for reading, is not a regular file, or is held under an exclusive
// advisory lock; EInvalidOperation ("文字列の大きさが ﾒﾓ の制限を越えました")
// when the file, or the text after the adjustment, is larger than
// `capacity` (the list field's, kListCapacityBytes, but for tests of the
// bound). A read that fails or ends early is no failure: the bytes read so
// far are taken.
std::string LoadListFile(const std::string& path, std::size_t capacity = kListCapacityBytes);

}  // namespace zoruka::listio
