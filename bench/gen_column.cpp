// gen_column: writes the benchmark's column of numbers, one per line.
//
//   gen_column LINES OUTPUT [SEED]
//
// The same LINES and SEED give the same bytes on every machine. The file is
// written beside OUTPUT and renamed into place at the end, so an interrupted
// run never leaves a short file that a later run would take as complete.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/column_mix.h"

namespace {

bool ParseCount(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t lines = 0;
  std::uint64_t seed = zoruka::bench::kColumnSeed;
  if ((argc != 3 && argc != 4) || !ParseCount(argv[1], lines) || (argc == 4 && !ParseCount(argv[3], seed))) {
    std::fprintf(stderr, "usage: gen_column LINES OUTPUT [SEED]\n");
    return 2;
  }
  const std::string target = argv[2];
  const std::string partial = target + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gen_column: cannot write %s: %s\n", partial.c_str(), std::strerror(errno));
    return 1;
  }

  // Lines go into a large buffer written in one call, which keeps the
  // generator at the speed of the disk rather than of stdio.
  constexpr std::size_t kBufferBytes = std::size_t{1} << 22;
  constexpr std::size_t kLineRoom = 40;
  const std::unique_ptr<char[]> buffer(new char[kBufferBytes]);
  char* p = buffer.get();
  char* const flush_at = buffer.get() + kBufferBytes - kLineRoom;
  zoruka::bench::SplitMix64 rng(seed);
  bool ok = true;
  for (std::uint64_t i = 0; i < lines && ok; ++i) {
    p = zoruka::bench::WriteColumnLine(rng, p);
    *p++ = '\n';
    if (p >= flush_at) {
      const auto n = static_cast<std::size_t>(p - buffer.get());
      ok = std::fwrite(buffer.get(), 1, n, out) == n;
      p = buffer.get();
    }
  }
  const auto rest = static_cast<std::size_t>(p - buffer.get());
  if (ok) ok = std::fwrite(buffer.get(), 1, rest, out) == rest;
  if (std::fclose(out) != 0) ok = false;
  if (!ok || std::rename(partial.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "gen_column: writing %s failed: %s\n", target.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
