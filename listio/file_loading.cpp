#include "listio/file_loading.h"

#include <cstdint>
#include <cstring>

#include "listio/input_file.h"
#include "listio/line_breaks.h"
#include "summation/failures.h"

namespace zoruka::listio {

// One pass, one copy, whole runs between breaks moved with memcpy.
void ExpandLoneBreaks(std::string& text, std::size_t lone) {
  std::string adjusted(text.size() + lone, '\0');
  const char* p = text.data();
  const char* const end = p + text.size();
  char* out = adjusted.data();
  while (p != end) {
    const char* q = FindLineBreak(p, end);
    const auto run = static_cast<std::size_t>(q - p);
    std::memcpy(out, p, run);
    out += run;
    if (q == end) break;
    *out++ = '\r';
    *out++ = '\n';
    p = q + LineBreakLength(q, end);
  }
  text.swap(adjusted);
}

namespace {

[[noreturn]] void ThrowTooLarge() { throw EInvalidOperation(std::string(msg::kMemoTooLarge)); }

}  // namespace

LineBreakCount CountLineBreaks(std::string_view text) noexcept {
  LineBreakCount count;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    p = FindLineBreak(p, end);
    if (p == end) return count;
    ++count.breaks;
    // An LF reached here never follows a CR: a CR stops the search first and
    // takes its LF along.
    const std::size_t length = LineBreakLength(p, end);
    if (length == 1) ++count.lone;
    p += length;
  }
}

std::string LoadListFile(const std::string& path, std::size_t capacity_bytes, std::size_t capacity_lines) {
  InputFile file = OpenRegularFile(path);

  // The adjustment only adds bytes and the zero-byte cut is not known before
  // reading, so a file above the capacity is refused from its size alone,
  // without reading it, even if a zero byte early in it would have left a
  // short text. That keeps the one buffer below the capacity too.
  const std::uint64_t size = file.SizeAtOpen();
  if (size > capacity_bytes) ThrowTooLarge();

  // The read stops at the first zero byte, which is where the text ends.
  std::string text(static_cast<std::size_t>(size), '\0');
  text.resize(file.Read(text.data(), text.size()).size);
  // A file that grew or shrank since its size was taken fails as an open
  // elsewhere would; a read that failed only leaves the text short.
  file.CheckUnchanged();

  // Cutting before adjusting gives the same text as adjusting first: what a
  // byte before the zero byte turns into depends on the next byte only for a
  // CR, and a CR followed by the zero byte or by nothing is lone either way.
  // So the bytes after the zero byte need not be looked at.
  const LineBreakCount breaks = CountLineBreaks(text);
  if (text.size() + breaks.lone > capacity_bytes || breaks.breaks >= capacity_lines) ThrowTooLarge();
  if (breaks.lone != 0) ExpandLoneBreaks(text, breaks.lone);
  return text;
}

}  // namespace zoruka::listio
