// Micro-benchmarks of the pieces that zoruka-sum spends its time in: reading
// one line, writing the total, adding a line, and cutting a stream into
// lines. Each reading shape runs over a pool of different texts of that
// shape, so that the branch predictor cannot learn one text by heart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/column_mix.h"
#include "listio/column_summer.h"
#include "listio/line_breaks.h"
#include "summation/arith.h"
#include "summation/calculate.h"
#include "summation/number_reading.h"
#include "summation/number_writing.h"

namespace {

using zoruka::Arith;
using zoruka::bench::SplitMix64;

// A power of two, so the index wraps by a mask; and large: with a pool of a
// thousand lines the branch predictor learns the lengths of every line and
// the reading looks twice as fast as on a real column.
constexpr std::size_t kPool = std::size_t{1} << 16;
constexpr char kSeparator = '.';

// Texts held back to back in one buffer, as they would stand in a file.
struct TextPool {
  std::string storage;
  std::vector<std::string_view> texts;
  std::int64_t bytes = 0;
};

template <class Make>
TextPool MakePool(Make make) {
  TextPool pool;
  SplitMix64 rng(zoruka::bench::kColumnSeed);
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < kPool; ++i) {
    make(rng, pool.storage);
    ends.push_back(pool.storage.size());
  }
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    pool.texts.emplace_back(pool.storage.data() + begin, end - begin);
    begin = end;
  }
  pool.bytes = static_cast<std::int64_t>(pool.storage.size());
  return pool;
}

void AppendDigits(SplitMix64& rng, std::string& out, int count) {
  out.push_back(static_cast<char>('1' + rng.Below(9)));
  for (int i = 1; i < count; ++i) out.push_back(static_cast<char>('0' + rng.Below(10)));
}

// The shapes of one line that the reading is measured on.
void MakeInteger(SplitMix64& rng, std::string& out) {  // 1 to 7 digits
  AppendDigits(rng, out, 1 + static_cast<int>(rng.Below(7)));
}
void MakeAmount(SplitMix64& rng, std::string& out) {  // 12345.67
  AppendDigits(rng, out, 1 + static_cast<int>(rng.Below(5)));
  out.push_back(kSeparator);
  out.push_back(static_cast<char>('0' + rng.Below(10)));
  out.push_back(static_cast<char>('0' + rng.Below(10)));
}
void MakeFraction15(SplitMix64& rng, std::string& out) {  // 0.608048989214210
  out += "0";
  out.push_back(kSeparator);
  for (int i = 0; i < 15; ++i) out.push_back(static_cast<char>('0' + rng.Below(10)));
}
void MakeExponent(SplitMix64& rng, std::string& out) {  // 6.02214076e23, 1.5E-7
  AppendDigits(rng, out, 1);
  out.push_back(kSeparator);
  for (int i = 0, n = 1 + static_cast<int>(rng.Below(9)); i < n; ++i) {
    out.push_back(static_cast<char>('0' + rng.Below(10)));
  }
  out.push_back(rng.Below(2) == 0 ? 'e' : 'E');
  const std::uint32_t e = rng.Below(61);  // exponents -30 to 30
  if (e < 30) out.push_back('-');
  out += std::to_string(e < 30 ? 30 - e : e - 30);
}
void MakeLong25(SplitMix64& rng, std::string& out) {  // 25 digits: past 2^64
  AppendDigits(rng, out, 25);
}
void MakeColumnLine(SplitMix64& rng, std::string& out) {
  char line[48];
  char* const end = zoruka::bench::WriteColumnLine(rng, line);
  out.append(line, static_cast<std::size_t>(end - line));
}

template <class Make>
void BM_ReadNumber(benchmark::State& state, Make make) {
  const TextPool pool = MakePool(make);
  std::size_t i = 0;
  for (auto _ : state) {
    Arith::Value v{};
    const bool ok = zoruka::TryReadNumberWith<Arith>(pool.texts[i], kSeparator, v);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * pool.bytes / static_cast<std::int64_t>(kPool));
}
BENCHMARK_CAPTURE(BM_ReadNumber, integer, MakeInteger);
BENCHMARK_CAPTURE(BM_ReadNumber, amount_2dp, MakeAmount);
BENCHMARK_CAPTURE(BM_ReadNumber, fraction_15, MakeFraction15);
BENCHMARK_CAPTURE(BM_ReadNumber, exponent, MakeExponent);
BENCHMARK_CAPTURE(BM_ReadNumber, long_25, MakeLong25);
BENCHMARK_CAPTURE(BM_ReadNumber, column_mix, MakeColumnLine);

// The same shapes through the general scanner alone, which long lines and
// every shape outside the plain fast path take: the difference to the above
// is what the fast path saves.
template <class Make>
void BM_NumberScanner(benchmark::State& state, Make make) {
  const TextPool pool = MakePool(make);
  std::size_t i = 0;
  for (auto _ : state) {
    zoruka::NumberScanner<Arith> scanner(kSeparator);
    scanner.Feed(pool.texts[i]);
    Arith::Value v{};
    const bool ok = scanner.Finish(v);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(v);
    i = (i + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_NumberScanner, integer, MakeInteger);
BENCHMARK_CAPTURE(BM_NumberScanner, amount_2dp, MakeAmount);
BENCHMARK_CAPTURE(BM_NumberScanner, fraction_15, MakeFraction15);

// Totals of the kinds a user sees: sums of amounts (positional), whole
// numbers, and tiny or huge values (scientific).
std::vector<double> MakeTotals(double scale_low, double scale_high, bool whole) {
  std::vector<double> totals;
  SplitMix64 rng(zoruka::bench::kColumnSeed);
  for (std::size_t i = 0; i < kPool; ++i) {
    const double unit = static_cast<double>(rng.Next() >> 11) * 0x1p-53;  // [0, 1)
    double v = scale_low * std::pow(scale_high / scale_low, unit);
    if (whole) v = std::nearbyint(v);
    totals.push_back(rng.Below(4) == 0 ? -v : v);
  }
  return totals;
}

void BM_WriteNumber(benchmark::State& state, double low, double high, bool whole) {
  const std::vector<double> totals = MakeTotals(low, high, whole);
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = zoruka::WriteNumberWith<Arith>(Arith::FromDouble(totals[i]), kSeparator);
    benchmark::DoNotOptimize(text.data());
    i = (i + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_WriteNumber, amount_total, 1e2, 1e10, false);
BENCHMARK_CAPTURE(BM_WriteNumber, whole, 1.0, 1e14, true);
BENCHMARK_CAPTURE(BM_WriteNumber, scientific_small, 1e-300, 1e-5, false);
BENCHMARK_CAPTURE(BM_WriteNumber, scientific_large, 1e15, 1e300, false);

// Stage one of the writing alone (the scaling to 18 digits), without the
// layout and its string.
void BM_ToDecimalForm(benchmark::State& state) {
  const std::vector<double> totals = MakeTotals(1e2, 1e10, false);
  std::size_t i = 0;
  for (auto _ : state) {
    zoruka::DecimalForm form = zoruka::ToDecimalForm<Arith>(Arith::FromDouble(totals[i]));
    benchmark::DoNotOptimize(form);
    i = (i + 1) & (kPool - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToDecimalForm);

// One line read and added, with the overflow check: the inner step of the
// command and of zoruka-sum.
template <class Make>
void BM_SummerAddLine(benchmark::State& state, Make make) {
  const TextPool pool = MakePool(make);
  zoruka::Summer summer(kSeparator);
  std::size_t i = 0;
  for (auto _ : state) {
    summer.AddLine(pool.texts[i]);
    i = (i + 1) & (kPool - 1);
  }
  benchmark::DoNotOptimize(summer.Total());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * pool.bytes / static_cast<std::int64_t>(kPool));
}
BENCHMARK_CAPTURE(BM_SummerAddLine, column_mix, MakeColumnLine);
BENCHMARK_CAPTURE(BM_SummerAddLine, amount_2dp, MakeAmount);
BENCHMARK_CAPTURE(BM_SummerAddLine, exponent, MakeExponent);

// The values of the column, read once.
std::vector<Arith::Value> ColumnValues() {
  const TextPool pool = MakePool(MakeColumnLine);
  std::vector<Arith::Value> values;
  for (const std::string_view text : pool.texts) {
    Arith::Value v{};
    if (zoruka::TryReadNumberWith<Arith>(text, kSeparator, v)) values.push_back(v);
  }
  return values;
}

// The adding alone: widen the total, add, round to a double, check for
// overflow. Each line's step waits for the previous one, so this chain, not
// the reading, bounds how fast any list can be summed.
void BM_SummerAddValue(benchmark::State& state) {
  const std::vector<Arith::Value> values = ColumnValues();
  zoruka::Summer summer(kSeparator);
  std::size_t i = 0;
  for (auto _ : state) {
    summer.AddValue(values[i]);
    i = (i + 1) & (kPool - 1);
  }
  benchmark::DoNotOptimize(summer.Total());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SummerAddValue);

#if ZORUKA_HAVE_X87
// The shortest chain the x87 allows for the same step: load the double
// total (widening is exact), add the 80-bit value with one rounding to 64
// bits, store it rounded to a double. An overflow stores an infinity, which
// every later step keeps, so it can be tested once after many lines instead
// of on every one. The totals are compared with the summer's first, so this
// measures a chain that gives the same bits.
double AddChain(double total, const Arith::Value* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    __asm__("fldl %0\n\tfldt %1\n\tfaddp\n\tfstpl %0" : "+m"(total) : "m"(values[i]) : "st", "st(1)");
  }
  return total;
}

void BM_AddChainFloor(benchmark::State& state) {
  const std::vector<Arith::Value> values = ColumnValues();
  zoruka::Summer summer(kSeparator);
  for (const Arith::Value v : values) summer.AddValue(v);
  if (AddChain(0.0, values.data(), values.size()) != summer.Total()) {
    state.SkipWithError("the asm chain gives another total than the summer");
    return;
  }
  double total = 0.0;
  for (auto _ : state) total = AddChain(total, values.data(), values.size());
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_AddChainFloor);
#endif

// Four MiB of the benchmark column, with the given line break.
std::string MakeColumnText(std::string_view line_break) {
  constexpr std::size_t kBytes = std::size_t{4} << 20;
  std::string text;
  text.reserve(kBytes + 64);
  SplitMix64 rng(zoruka::bench::kColumnSeed);
  while (text.size() < kBytes) {
    MakeColumnLine(rng, text);
    text += line_break;
  }
  return text;
}

std::string TextFor(std::int64_t kind) {
  switch (kind) {
    case 0:
      return MakeColumnText("\n");
    case 1:
      return MakeColumnText("\r\n");
    default:  // no break at all: the scan's raw speed
      return std::string(std::size_t{4} << 20, '7');
  }
}

void NameTextKinds(benchmark::internal::Benchmark* b) {
  b->ArgName("text")->Arg(0)->Arg(1)->Arg(2);
}

void BM_FindLineBreak(benchmark::State& state) {
  const std::string text = TextFor(state.range(0));
  const char* const end = text.data() + text.size();
  std::int64_t breaks = 0;
  for (auto _ : state) {
    for (const char* p = text.data(); p != end;) {
      p = zoruka::listio::FindLineBreak(p, end);
      if (p != end) {
        ++p;
        ++breaks;
      }
    }
    benchmark::DoNotOptimize(breaks);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetLabel(state.range(0) == 0 ? "LF" : state.range(0) == 1 ? "CRLF" : "no break");
}
BENCHMARK(BM_FindLineBreak)->Apply(NameTextKinds);

struct CountingHandler {
  std::int64_t lines = 0;
  std::int64_t bytes = 0;
  void Line(std::string_view line) {
    ++lines;
    bytes += static_cast<std::int64_t>(line.size());
  }
  void LongLineBegin() { ++lines; }
  void LongLinePiece(std::string_view piece) { bytes += static_cast<std::int64_t>(piece.size()); }
  void LongLineEnd() {}
};

struct SummingHandler {
  zoruka::Summer summer{kSeparator};
  void Line(std::string_view line) { summer.AddLine(line); }
  void LongLineBegin() { summer.BeginLine(); }
  void LongLinePiece(std::string_view piece) { summer.FeedLine(piece); }
  void LongLineEnd() { summer.EndLine(); }
};

// Fed in blocks of zoruka-sum's size, so that lines cross block ends.
template <class Handler>
void FeedInBlocks(const std::string& text, Handler& handler) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  zoruka::listio::LineSplitter<Handler> splitter(handler);
  for (std::size_t at = 0; at < text.size(); at += kBlock) {
    splitter.Feed(std::string_view(text).substr(at, kBlock));
  }
  splitter.Finish();
}

void BM_LineSplitter(benchmark::State& state) {
  const std::string text = TextFor(state.range(0));
  for (auto _ : state) {
    CountingHandler handler;
    FeedInBlocks(text, handler);
    benchmark::DoNotOptimize(handler.lines);
    benchmark::DoNotOptimize(handler.bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetLabel(state.range(0) == 0 ? "LF" : state.range(0) == 1 ? "CRLF" : "no break");
}
BENCHMARK(BM_LineSplitter)->Apply(NameTextKinds);

// zoruka-sum without its reads and its start-up: splitting and summing the
// column in memory. Its rate bounds what the program can reach.
void BM_SumColumnInMemory(benchmark::State& state) {
  const std::string text = MakeColumnText("\n");
  std::int64_t lines = 0;
  for (auto _ : state) {
    SummingHandler handler;
    FeedInBlocks(text, handler);
    benchmark::DoNotOptimize(handler.summer.Total());
    lines += static_cast<std::int64_t>(handler.summer.LinesAdded());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_SumColumnInMemory);

// The same through zoruka-sum's own engine, which finds the breaks of a
// whole block at once and reads the common lines without the splitter.
void BM_ColumnSummerInMemory(benchmark::State& state) {
  const std::string text = TextFor(state.range(0));
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::int64_t lines = 0;
  for (auto _ : state) {
    zoruka::listio::ColumnSummer<Arith> column(kSeparator);
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
      column.Feed(std::string_view(text).substr(at, kBlock));
    }
    column.Finish();
    benchmark::DoNotOptimize(column.Summer().Total());
    lines += static_cast<std::int64_t>(column.Summer().LinesAdded());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(lines);
  state.SetLabel(state.range(0) == 0 ? "LF" : "CRLF");
}
BENCHMARK(BM_ColumnSummerInMemory)->ArgName("text")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
