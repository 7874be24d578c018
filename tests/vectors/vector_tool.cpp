// Test vectors for machines without the x87: made on x86 with the hardware
// backend, checked anywhere with the build's own backend.
//
//   vector_tool generate DIR [COUNT] [SEED]   writes DIR/vectors.tsv, and for
//                                              zoruka-sum DIR/texts.txt,
//                                              DIR/texts.bits, DIR/lists/*.txt
//                                              and DIR/lists.totals
//   vector_tool check FILE                    checks every case of FILE;
//                                              prints "N passed, N failed"
//   vector_tool seams FILE                    writes the list whose total
//                                              generate keeps in seams.total
//
// vectors.tsv holds one case a line, its fields separated by tabs; texts are
// in hex, so that blanks and any byte survive:
//   read  SEP TEXT          -> EEEE:MMMMMMMMMMMMMMMM, or - for not a number
//   write EEEE:MMMM…        -> the text WriteNumber gives, separator "."
//   sum   SEP LINE,LINE,…   -> the total's bits and text, or fail and where
//   op    NAME A B          -> the result's bits and the flags it raised
// No GoogleTest, so that it builds with nothing but a cross compiler.
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "summation/arith.h"
#include "summation/calculate.h"
#include "summation/ext80_text.h"
#include "summation/failures.h"
#include "summation/number_reading.h"
#include "summation/number_writing.h"
#include "tests/soft/operands.h"
#include "tests/soft/texts.h"

namespace {

using zoruka::Arith;
using zoruka::Ext80;

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string Unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::string Bits(Ext80 v) { return zoruka::Ext80Text(v); }

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!line.empty() && line.back() == by) parts.emplace_back();
  return parts;
}

// What each kind of case gives with this build's arithmetic.
std::string Read(char separator, std::string_view text) {
  Arith::Value v{};
  return zoruka::TryReadNumberWith<Arith>(text, separator, v) ? Bits(Arith::ToBits(v)) : "-";
}

std::string Write(Ext80 value) { return zoruka::WriteNumberWith<Arith>(Arith::FromBits(value), '.'); }

std::string Sum(char separator, const std::vector<std::string>& lines) {
  zoruka::BasicSummer<Arith> summer(separator);
  std::size_t at = 0;
  try {
    for (; at < lines.size(); ++at) summer.AddLine(lines[at]);
  } catch (const zoruka::EOverflow&) {
    std::string out = "fail overflow at ";
    out += std::to_string(at);
    return out;
  } catch (const zoruka::Exception&) {
    std::string out = "fail not-a-number at ";
    out += std::to_string(at);
    return out;
  }
  const auto bits = std::bit_cast<std::uint64_t>(summer.Total());
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64 " ", bits);
  std::string out = text;
  out += summer.TotalText();
  return out;
}

std::string Op(std::string_view name, Ext80 a, Ext80 b) {
  unsigned flags = 0;
  std::string result;
  const auto x = Arith::FromBits(a), y = Arith::FromBits(b);
  if (name == "mul") result = Bits(Arith::ToBits(Arith::Mul(x, y, flags)));
  if (name == "div") result = Bits(Arith::ToBits(Arith::Div(x, y, flags)));
  if (name == "add") result = Bits(Arith::ToBits(Arith::Add(x, y, flags)));
  if (name == "rint") result = Bits(Arith::ToBits(Arith::RoundToInt(x, flags)));
  if (name == "double") {
    const auto bits = std::bit_cast<std::uint64_t>(Arith::ToDouble(x, flags));
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIX64, bits);
    result = text;
  }
  char f[8];
  std::snprintf(f, sizeof f, " %02X", flags);
  result += f;
  return result;
}

// The examples of reading, summing and writing that the program's
// description gives, so that they are checked on every machine by name.
const char* const kExampleTexts[] = {
    "1", " 12.5 ", "-12.50", "+7", "007", "-0", "0.1", "0.3", "3.14159", "1e33", "1e-30", "1e300",
    "123456789012345678901234567890", "99999999999999999999", "1E400", "1e4932", "1.2e4932", "1e4933", "1e4999",
    "1e5000", "1e-5000", "1e49320", "1e-4950", "1e-4999", ".", "+.", " . ", "-.", "1.", ".5", "2.5e-1", "1e",
    "1e+", "1e-", "1E+05", "100e-2", "0.1e1", "", "   ", "+", "-", "e5", "--1", "+-1", "- 1", "1 e5", "1e 5",
    "1.2.3", "1e5.5", "0x10", "1d5", "\t1", "1\t", "1,5", "1e0000000000000000005"};

const std::vector<std::vector<std::string>> kExampleLists = {
    {"1", "2", "3"},
    {"0.1", "0.2"},
    {"0.6080489892142097", "0.2195950607826878"},
    {"1", "", "2"},
    {"1E308", "1E308"},
    {"1E400"},
    {"-1E400"},
    {"1E308", "1E308", "abc"},
    {"1E-400"},
    {"-0"},
    {"0.5"},
    {"-2.5"},
    {"123.456"},
    {"123456789012345"},
    {"999999999999999"},
    {"999999999999999.5"},
    {"1234567890123456"},
    {"1000000000000005"},
    {"12345678901234450"},
    {"9007199254740992"},
    {"1e15"},
    {"1e16"},
    {"1e21"},
    {"1e100"},
    {"0.0001"},
    {"0.00009999999999999999"},
    {"0.000123456789012345678"},
    {"9.9999999999999e-5"},
    {"0.00001"},
    {"0.000012345"},
    {"1e-10"},
    {"-1e-100"},
    {"9.97e-206"},
    {"2.2250738585072014e-308"},
    {"1.7976931348623157e308"},
    {"4.9406564584124654e-324"},
    {"-4.9406564584124654e-324"},
    {"2.940064111925075"},
    // Around every digit bound of the plain-number reader: 16 and 17 digits,
    // 2^63 and 2^64, 20 digits, which no 64-bit integer holds.
    {"12345678901234567"},
    {"-99999999999999999"},
    {"0.12345678901234567"},
    {"-1234567890123456.7"},
    {"123456789012345678"},
    {"9223372036854775807", "-9223372036854775808"},
    {"18446744073709551615"},
    {"18446744073709551616", "-0.18446744073709551616"},
    {"99999999999999999999"},
    {"-5e-3100", "-0", "-0.0000000000000000000"},
};

// The seams of 128 KiB blocks, which zoruka-sum read when the list was
// made. Its blocks (kBlockBytes) are a power of two no larger, so each of
// these is one of its seams still, and the list and its total stay as made.
constexpr std::size_t kSeamSpacing = std::size_t{128} << 10;

// A list of many of zoruka-sum's blocks with a line across every seam, at
// every place in it: seam k falls k % 22 bytes into its line of 20 bytes
// and CR LF, between the CR and the LF too. Around them, plain lines of 1 to
// 20 digits, -0 lines, exponents and blanks, with all three line breaks.
// Made from integers alone, so that every machine makes the same list; its
// lines, without breaks, are returned to be summed.
std::vector<std::string> MakeSeamList(std::string& text) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](std::uint64_t below) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % below;
  };
  auto digits = [&](std::uint64_t n) {
    std::string d;
    for (std::uint64_t i = 0; i < n; ++i) d += static_cast<char>('0' + next(10));
    return d;
  };
  auto random_line = [&]() -> std::string {
    switch (next(10)) {
      case 0: return next(2) != 0 ? "-0.000" : "-0";
      case 1: {
        const std::string mantissa = digits(1 + next(3));
        return mantissa + "e-" + std::to_string(next(20));
      }
      case 2: return " " + digits(1 + next(4)) + ".5 ";
      default: {
        std::string line = next(3) == 0 ? "-" : next(5) == 0 ? "+" : "";
        const std::uint64_t n = 1 + next(20);
        line += digits(n);
        if (next(3) != 0) {
          const std::uint64_t at = line.size() - n + next(n + 1);
          line.insert(at, 1, '.');
        }
        return line;
      }
    }
  };
  const char* const breaks[] = {"\n", "\n", "\n", "\r\n", "\r"};
  const char* const seam_lines[] = {"-1234567890123456789", "12345678901234567.89", "+0.12345678901234567",
                                    "-123456789.012345678", "99999999999999999999"};
  std::vector<std::string> lines;
  auto add = [&](const std::string& line, const char* brk) {
    lines.push_back(line);
    text += line;
    text += brk;
  };
  for (std::size_t k = 1; k <= 22; ++k) {
    const std::size_t line_start = k * kSeamSpacing - k % 22;
    while (text.size() + 48 < line_start) {
      const std::string line = random_line();  // one call at a time: the order of arguments is unspecified
      add(line, breaks[next(5)]);
    }
    // The gap left is at least 20 bytes: two at a time, and three once when
    // it is odd.
    while (text.size() < line_start) add(text.size() + 3 == line_start ? "00" : "0", "\n");
    add(seam_lines[k % 5], "\r\n");
  }
  for (int i = 0; i < 100; ++i) {
    const std::string line = random_line();
    add(line, breaks[next(5)]);
  }
  return lines;
}

int Generate(const std::filesystem::path& dir, std::uint64_t count, std::uint64_t seed) {
  std::filesystem::create_directories(dir / "lists");
  std::ofstream tsv(dir / "vectors.tsv", std::ios::binary);
  std::ofstream texts(dir / "texts.txt", std::ios::binary);
  std::ofstream bits(dir / "texts.bits", std::ios::binary);
  std::ofstream totals(dir / "lists.totals", std::ios::binary);
  zoruka::testing::Texts text_gen(seed);
  zoruka::testing::Operands gen(seed + 1);

  auto read_case = [&](char separator, const std::string& text) {
    const std::string expected = Read(separator, text);
    tsv << "read\t" << separator << '\t' << Hex(text) << '\t' << expected << '\n';
    // zoruka-sum reads lines, so only texts without line breaks or zero bytes.
    if (separator == '.' && text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
      texts << text << '\n';
      bits << expected << '\n';
    }
  };
  for (const char* text : kExampleTexts) read_case('.', text);
  for (const char* text : {"1,5", "1.5", "1,000"}) read_case(',', text);
  for (std::uint64_t i = 0; i < count; ++i) read_case(text_gen.Separator(), text_gen.Number());

  for (std::uint64_t i = 0; i < count / 2; ++i) {
    Ext80 v;
    if (i % 2 == 0) {
      v = Arith::ToBits(Arith::FromDouble(std::bit_cast<double>(gen.Bits())));
    } else {
      v = i % 4 == 1 ? gen.Finite() : gen.DoubleTie();
    }
    tsv << "write\t" << Bits(v) << '\t' << Write(v) << '\n';
  }

  int list_number = 0;
  auto sum_case = [&](char separator, const std::vector<std::string>& lines, bool for_cli) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i != 0) joined += ',';
      joined += Hex(lines[i]);
    }
    const std::string expected = Sum(separator, lines);
    tsv << "sum\t" << separator << '\t' << joined << '\t' << expected << '\n';
    if (!for_cli) return;
    char name[32];
    std::snprintf(name, sizeof name, "%03d.txt", list_number++);
    std::ofstream list(dir / "lists" / name, std::ios::binary);
    for (const std::string& line : lines) list << line << '\n';
    // zoruka-sum prints the total's text, or fails with status 1.
    totals << name << '\t' << (expected.starts_with("fail") ? "fail" : expected.substr(17)) << '\n';
  };
  for (const auto& lines : kExampleLists) sum_case('.', lines, true);
  {
    std::string text;
    const std::string expected = Sum('.', MakeSeamList(text));
    std::ofstream seams(dir / "seams.total", std::ios::binary);
    seams << (expected.starts_with("fail") ? "fail" : expected.substr(17)) << '\n';
  }
  for (std::uint64_t i = 0; i < count / 8; ++i) {
    std::vector<std::string> lines(1 + text_gen.Below(12));
    for (std::string& line : lines) line = text_gen.ListLine();
    sum_case('.', lines, false);
  }

  const char* const kOps[] = {"mul", "div", "add", "rint", "double"};
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t k = i % 5;
    Ext80 a = gen.Any(), b = gen.Any();
    // A quarter of them on a rounding tie or one unit off it.
    if (gen.Below(4) == 0) {
      if (k == 0) gen.MulTie(a, b);
      if (k == 1) gen.DivTie(a, b);
      if (k == 2) gen.AddTie(a, b);
      if (k == 3) a = gen.IntegerTie();
      if (k == 4) a = gen.DoubleTie();
    }
    tsv << "op\t" << kOps[k] << '\t' << Bits(a) << '\t' << Bits(b) << '\t' << Op(kOps[k], a, b) << '\n';
  }
  return tsv && texts && bits && totals ? 0 : 1;
}

int Check(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vector_tool: cannot open %s\n", path);
    return 2;
  }
  std::uint64_t passed = 0, failed = 0;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    const std::vector<std::string> f = Split(line, '\t');
    std::string got, expected;
    std::optional<Ext80> a, b;
    if (f.size() == 4 && f[0] == "read") {
      got = Read(f[1][0], Unhex(f[2]));
      expected = f[3];
    } else if (f.size() == 3 && f[0] == "write" && (a = zoruka::ParseExt80Text(f[1]))) {
      got = Write(*a);
      expected = f[2];
    } else if (f.size() == 4 && f[0] == "sum") {
      std::vector<std::string> lines;
      for (const std::string& hex : Split(f[2], ',')) lines.push_back(Unhex(hex));
      got = Sum(f[1][0], lines);
      expected = f[3];
    } else if (f.size() == 5 && f[0] == "op" && (a = zoruka::ParseExt80Text(f[2])) &&
               (b = zoruka::ParseExt80Text(f[3]))) {
      got = Op(f[1], *a, *b);
      expected = f[4];
    } else {
      std::fprintf(stderr, "%s:%d: not a case\n", path, line_number);
      return 2;
    }
    if (got == expected) {
      ++passed;
    } else {
      ++failed;
      if (failed <= 20) {
        std::fprintf(stderr, "%s:%d: %s: got %s, expected %s\n", path, line_number, line.c_str(), got.c_str(),
                     expected.c_str());
      }
    }
  }
  std::printf("vector_tool (%s arithmetic): %" PRIu64 " passed, %" PRIu64 " failed\n", Arith::kName, passed,
              failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) {
    if (std::strcmp(Arith::kName, "x87") != 0) {
      std::fprintf(stderr, "vector_tool: vectors are made with the x87 backend, this build has %s\n", Arith::kName);
      return 2;
    }
    const std::uint64_t count = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 2000;
    const std::uint64_t seed = argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : 20261215;
    return Generate(argv[2], count, seed);
  }
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "seams") == 0) {
    std::string text;
    MakeSeamList(text);
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    return out ? 0 : 1;
  }
  std::fprintf(stderr, "usage: vector_tool generate DIR [COUNT] [SEED] | vector_tool check FILE | vector_tool seams FILE\n");
  return 2;
}
