// Any bytes, as the Open command takes a file: the zero-byte cut, the line
// counts, the line-break adjustment, the line splitting and the whole load
// with its capacity bounds, each against a plain byte-by-byte reference.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listio/file_loading.h"
#include "listio/line_breaks.h"
#include "summation/failures.h"
#include "tests/support/line_break_adjusting.h"
#include "tests/support/line_splitting.h"

namespace {

using namespace zoruka;

struct Reference {
  std::string cut;       // up to the first zero byte
  std::string adjusted;  // every lone CR and lone LF of `cut` as CR LF
  std::size_t breaks = 0;
  std::size_t lone = 0;
  std::vector<std::string> lines;
};

// One byte at a time, nothing skipped ahead: the obvious reading of the rules.
Reference Make(std::string_view bytes) {
  Reference r;
  for (const char c : bytes) {
    if (c == '\0') break;
    r.cut.push_back(c);
  }
  std::string line;
  bool open = false;  // a line has begun and not ended
  for (std::size_t i = 0; i < r.cut.size(); ++i) {
    const char c = r.cut[i];
    if (c != '\r' && c != '\n') {
      r.adjusted.push_back(c);
      line.push_back(c);
      open = true;
      continue;
    }
    const bool pair = c == '\r' && i + 1 < r.cut.size() && r.cut[i + 1] == '\n';
    if (pair) ++i;
    if (!pair) ++r.lone;
    ++r.breaks;
    r.adjusted += "\r\n";
    r.lines.push_back(line);
    line.clear();
    open = false;
  }
  if (open) r.lines.push_back(line);
  return r;
}

struct Collect {
  std::vector<std::string> lines;
  bool in_pieces = false;
  void Line(std::string_view line) { lines.emplace_back(line); }
  void LongLineBegin() {
    if (in_pieces) std::abort();
    in_pieces = true;
    lines.emplace_back();
  }
  void LongLinePiece(std::string_view piece) {
    if (!in_pieces) std::abort();
    lines.back().append(piece);
  }
  void LongLineEnd() {
    if (!in_pieces) std::abort();
    in_pieces = false;
  }
};

// The whole load, from a file in memory, with the bounds set around the
// text's own size and line count so that every edge is reached.
void CheckLoad(std::string_view bytes, const Reference& r, std::uint8_t slack) {
  static const int fd = memfd_create("open", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0) std::abort();
  if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const auto near = [](std::size_t size, int delta) {
    return delta < 0 && static_cast<std::size_t>(-delta) > size ? 0 : size + static_cast<std::size_t>(delta);
  };
  const std::size_t capacity_bytes = near(r.adjusted.size(), (slack & 7) - 4);
  const std::size_t capacity_lines = near(r.breaks, (slack >> 3 & 7) - 3);
  const bool fits = bytes.size() <= capacity_bytes && r.adjusted.size() <= capacity_bytes && r.breaks < capacity_lines;
  try {
    const std::string text = listio::LoadListFile(path, capacity_bytes, capacity_lines);
    if (!fits || text != r.adjusted) std::abort();
  } catch (const EInvalidOperation& e) {
    if (fits || e.Message() != msg::kMemoTooLarge) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t piece = data[0];  // the splitter's block size and held bound
  const std::uint8_t slack = data[1];  // the capacities around the text's own
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const Reference r = Make(bytes);

  const std::string_view cut = listio::CutAtZero(bytes);
  if (cut != r.cut) std::abort();
  const listio::LineBreakCount count = listio::CountLineBreaks(cut);
  if (count.breaks != r.breaks || count.lone != r.lone || listio::CountLoneBreaks(cut) != r.lone) std::abort();
  std::string adjusted(cut);
  if (listio::AdjustLineBreaks(adjusted) != (r.lone != 0) || adjusted != r.adjusted) std::abort();

  const std::vector<std::string_view> split = listio::SplitLines(cut);
  if (split.size() != r.lines.size()) std::abort();
  for (std::size_t i = 0; i < split.size(); ++i) {
    if (split[i] != r.lines[i]) std::abort();
  }

  // The streaming splitter, in blocks of 1 to 16 bytes, holding 1 to 16.
  Collect collect;
  {
    listio::LineSplitter<Collect> splitter(collect, std::size_t{1} + (piece >> 4));
    const std::size_t block = std::size_t{1} + (piece & 15);
    for (std::size_t at = 0; at < cut.size(); at += block) splitter.Feed(cut.substr(at, block));
    splitter.Finish();
  }
  if (collect.in_pieces || collect.lines != r.lines) std::abort();

  CheckLoad(bytes, r, slack);
  return 0;
}
