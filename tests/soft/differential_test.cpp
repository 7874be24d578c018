// The software backend against the x87, bit for bit and flag for flag.
//
// Three backends run on the same operands: the hardware, the software one as
// it is built here (with unsigned __int128), and the software one on 64-bit
// halves, as a compiler without __int128 would build it. Every result and
// every flag must agree, in the plain forms too.
//
// A quick share runs under CTest; a long run takes a count:
//   soft_differential --count 100000000 [--seed N]
// The count is the number of cases, spread over the groups below by weight.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "listio/column_summer.h"
#include "summation/arith_soft.h"
#include "summation/arith_x87.h"
#include "summation/calculate.h"
#include "summation/ext80_text.h"
#include "summation/failures.h"
#include "summation/number_reading.h"
#include "summation/number_writing.h"
#include "tests/soft/operands.h"
#include "tests/soft/texts.h"

namespace zoruka {
namespace {

using Hard = X87Arith;
using Soft = SoftArith;
using Halves = soft::BasicSoftArith<soft::Wide64>;

std::uint64_t g_count = 400000;
std::uint64_t g_compared = 0;  // cases run, for the closing figure
std::uint64_t g_seed = 20261215;

// The cases of one group: its share of the count, at least one.
std::uint64_t Cases(double weight) {
  const auto n = static_cast<std::uint64_t>(static_cast<double>(g_count) * weight);
  return n == 0 ? 1 : n;
}

// A distinct stream for each group, so that a group's failure can be
// reproduced alone with the same seed.
std::uint64_t SeedFor(std::string_view group) {
  std::uint64_t h = g_seed ^ 0x9E3779B97F4A7C15u;
  for (const char c : group) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
  return h;
}

std::string Hex(Ext80 v) { return Ext80Text(v); }

std::uint64_t DoubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }

// One operation's outcome as bits: an 80-bit or a double result, and flags.
struct Outcome {
  Ext80 bits{};
  std::uint64_t double_bits = 0;
  unsigned flags = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string Show(const Outcome& o) {
  char text[80];
  std::snprintf(text, sizeof text, "%s/%016" PRIX64 " flags %02X", Hex(o.bits).c_str(), o.double_bits, o.flags);
  return text;
}

// Stops a group after a few reported differences: one is enough to act on.
class DifferenceLimit {
 public:
  bool More() { return ++seen_ <= 8; }

 private:
  int seen_ = 0;
};

// The operations, each as a template over the backend: the flag form, and
// the plain form checked against it.
// Multiply, divide and add differ only in the operation they name.
#define ZORUKA_BINARY_OP(Struct, Operation)                                   \
  struct Struct {                                                             \
    static constexpr const char* kName = #Operation;                          \
    template <class A>                                                        \
    static Outcome Run(Ext80 a, Ext80 b) {                                    \
      Outcome o;                                                              \
      o.bits = A::ToBits(A::Operation(A::FromBits(a), A::FromBits(b), o.flags)); \
      return o;                                                               \
    }                                                                         \
    template <class A>                                                        \
    static Outcome Plain(Ext80 a, Ext80 b) {                                  \
      return {A::ToBits(A::Operation(A::FromBits(a), A::FromBits(b))), 0, 0}; \
    }                                                                         \
  }
ZORUKA_BINARY_OP(MulOp, Mul);
ZORUKA_BINARY_OP(DivOp, Div);
ZORUKA_BINARY_OP(AddOp, Add);
#undef ZORUKA_BINARY_OP

struct RoundToIntOp {
  static constexpr const char* kName = "RoundToInt";
  template <class A>
  static Outcome Run(Ext80 a, Ext80) {
    Outcome o;
    o.bits = A::ToBits(A::RoundToInt(A::FromBits(a), o.flags));
    return o;
  }
  template <class A>
  static Outcome Plain(Ext80 a, Ext80) {
    return {A::ToBits(A::RoundToInt(A::FromBits(a))), 0, 0};
  }
};
struct ToDoubleOp {
  static constexpr const char* kName = "ToDouble";
  template <class A>
  static Outcome Run(Ext80 a, Ext80) {
    Outcome o;
    o.double_bits = DoubleBits(A::ToDouble(A::FromBits(a), o.flags));
    return o;
  }
  template <class A>
  static Outcome Plain(Ext80 a, Ext80) {
    return {{}, DoubleBits(A::ToDouble(A::FromBits(a))), 0};
  }
};
// Comparisons and conversions, which have no flag form and so no plain one,
// folded into one outcome.
struct CompareOp {
  static constexpr const char* kName = "Less/IsInf/Neg";
  template <class A>
  static Outcome Run(Ext80 a, Ext80 b) {
    const auto x = A::FromBits(a), y = A::FromBits(b);
    Outcome o;
    o.bits = A::ToBits(A::Neg(x));
    o.flags = (A::Less(x, y) ? 1u : 0u) | (A::Less(y, x) ? 2u : 0u) | (A::IsInf(x) ? 4u : 0u);
    return o;
  }
};

template <class Op>
concept HasPlainForm = requires(Ext80 a) { Op::template Plain<Hard>(a, a); };

template <class Op>
void Compare(Ext80 a, Ext80 b, DifferenceLimit& limit) {
  const Outcome hard = Op::template Run<Hard>(a, b);
  const Outcome soft = Op::template Run<Soft>(a, b);
  const Outcome halves = Op::template Run<Halves>(a, b);
  // The plain forms are separate code on the x87 (no status word) and must
  // give the flag forms' results; they report no flags, so those are copied.
  Outcome hard_plain = hard, soft_plain = soft, halves_plain = halves;
  if constexpr (HasPlainForm<Op>) {
    hard_plain = Op::template Plain<Hard>(a, b);
    soft_plain = Op::template Plain<Soft>(a, b);
    halves_plain = Op::template Plain<Halves>(a, b);
    hard_plain.flags = hard.flags;
    soft_plain.flags = soft.flags;
    halves_plain.flags = halves.flags;
  }
  if (hard == soft && hard == halves && hard_plain == hard && soft_plain == soft && halves_plain == halves) return;
  if (!limit.More()) return;
  ADD_FAILURE() << Op::kName << "(" << Hex(a) << ", " << Hex(b) << "): x87 " << Show(hard) << ", soft "
                << Show(soft) << ", halves " << Show(halves) << "; plain: x87 " << Show(hard_plain) << ", soft "
                << Show(soft_plain) << ", halves " << Show(halves_plain);
}

template <class Op, class Make>
void RunGroup(std::string_view group, double weight, Make make) {
  testing::Operands gen(SeedFor(group));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(weight);
  for (std::uint64_t i = 0; i < n; ++i) {
    Ext80 a, b;
    make(gen, a, b);
    Compare<Op>(a, b, limit);
    ++g_compared;
  }
}

void AnyPair(testing::Operands& gen, Ext80& a, Ext80& b) {
  a = gen.Any();
  b = gen.Any();
}

TEST(Differential, MultiplyAnyOperands) { RunGroup<MulOp>("mul", 0.08, AnyPair); }
TEST(Differential, MultiplyTies) {
  RunGroup<MulOp>("mul-tie", 0.08, [](testing::Operands& gen, Ext80& a, Ext80& b) { gen.MulTie(a, b); });
}
TEST(Differential, DivideAnyOperands) { RunGroup<DivOp>("div", 0.08, AnyPair); }
TEST(Differential, DivideTiesAmongSubnormals) {
  RunGroup<DivOp>("div-tie", 0.06, [](testing::Operands& gen, Ext80& a, Ext80& b) { gen.DivTie(a, b); });
}
TEST(Differential, DivideByPowersOfTen) {
  // The divisors that reading and scaling use, which take the reciprocal path.
  RunGroup<DivOp>("div-pow10", 0.06, [](testing::Operands& gen, Ext80& a, Ext80& b) {
    a = gen.Coin() ? gen.Any() : Hard::ToBits(Hard::FromU64(gen.Bits() >> gen.Below(64)));
    const std::uint64_t k = gen.Below(32 + 15 + 9);
    b = k < 32 ? kPow10Low[k] : k < 47 ? kPow10Middle[k - 31] : kPow10High[k - 46];
  });
}
TEST(Differential, AddAnyOperands) { RunGroup<AddOp>("add", 0.08, AnyPair); }
TEST(Differential, AddTies) {
  RunGroup<AddOp>("add-tie", 0.08, [](testing::Operands& gen, Ext80& a, Ext80& b) { gen.AddTie(a, b); });
}
TEST(Differential, AddDoubleToValue) {
  // The summing step: a widened double and a value read from text.
  RunGroup<AddOp>("add-double", 0.06, [](testing::Operands& gen, Ext80& a, Ext80& b) {
    a = Hard::ToBits(Hard::FromDouble(std::bit_cast<double>(gen.Bits())));
    b = gen.Finite();
  });
}
// The summing step, total + v to 64 bits and then to a double, in the one
// piece that the summer calls.
template <class A>
std::uint64_t SumStep(double total, Ext80 v) {
  A::AddInto(total, A::FromBits(v));
  return DoubleBits(total);
}

// The same step composed of the plain operations. Only a signalling NaN
// total may give another NaN: the one piece adds it unquieted, as the x87
// adds a double straight from memory, while widening it first quiets it
// (unless the compiler folds the widening into an add from memory).
template <class A>
std::uint64_t ComposedSumStep(double total, Ext80 v) {
  return DoubleBits(A::ToDouble(A::Add(A::FromDouble(total), A::FromBits(v))));
}

bool IsSignallingNaN(std::uint64_t double_bits) {
  return (double_bits & 0x7FF8000000000000u) == 0x7FF0000000000000u && (double_bits << 12) != 0;
}

TEST(Differential, SummingStep) {
  testing::Operands gen(SeedFor("sum-step"));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(0.08);
  for (std::uint64_t i = 0; i < n; ++i) {
    // A total and a value a few binades apart, where the short path of the
    // software step works, and anything at all now and then.
    std::uint64_t raw = gen.Bits();
    if (gen.Below(8) != 0) raw = (raw & 0x800FFFFFFFFFFFFFu) | (static_cast<std::uint64_t>(gen.Between(0, 0x7FF)) << 52);
    const auto total = std::bit_cast<double>(raw);
    Ext80 v = gen.Below(4) == 0 ? gen.Any() : gen.Finite();
    if (gen.Below(2) == 0) {
      const std::int32_t field = static_cast<std::int32_t>((raw >> 52) & 0x7FF) - 1023 + 0x3FFF - gen.Between(-2, 66);
      if (field > 0 && field < 0x7FFF) v = testing::Operands::Make(gen.Coin(), field, gen.Normalised());
    }
    const std::uint64_t hard = SumStep<Hard>(total, v);
    const std::uint64_t soft = SumStep<Soft>(total, v);
    const std::uint64_t halves = SumStep<Halves>(total, v);
    bool same = hard == soft && hard == halves;
    std::uint64_t composed[3] = {hard, soft, halves};
    if (!IsSignallingNaN(raw)) {
      composed[0] = ComposedSumStep<Hard>(total, v);
      composed[1] = ComposedSumStep<Soft>(total, v);
      composed[2] = ComposedSumStep<Halves>(total, v);
      same = same && composed[0] == hard && composed[1] == soft && composed[2] == halves;
    }
    ++g_compared;
    if (same || !limit.More()) continue;
    ADD_FAILURE() << "sum step " << std::hex << raw << " + " << Hex(v) << ": x87 " << hard << ", soft " << soft
                  << ", halves " << halves << "; composed: x87 " << composed[0] << ", soft " << composed[1]
                  << ", halves " << composed[2];
  }
}

TEST(Differential, RoundToInteger) {
  RunGroup<RoundToIntOp>("rint", 0.06, [](testing::Operands& gen, Ext80& a, Ext80& b) {
    a = gen.Coin() ? gen.Any() : gen.IntegerTie();
    b = a;
  });
}
TEST(Differential, RoundToDouble) {
  RunGroup<ToDoubleOp>("to-double", 0.08, [](testing::Operands& gen, Ext80& a, Ext80& b) {
    a = gen.Coin() ? gen.Any() : gen.DoubleTie();
    b = a;
  });
}
TEST(Differential, CompareAndNegate) {
  RunGroup<CompareOp>("compare", 0.04, [](testing::Operands& gen, Ext80& a, Ext80& b) {
    a = gen.Any();
    b = gen.Coin() ? gen.Any() : gen.Coin() ? a : Ext80{a.significand, static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000)};
  });
}

TEST(Differential, IntegerAndDoubleConversions) {
  testing::Operands gen(SeedFor("convert"));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(0.04);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t u = gen.Bits() >> gen.Below(64);
    const auto s = static_cast<std::int64_t>(gen.Bits()) >> gen.Below(64);
    const std::uint64_t raw = gen.Bits();
    const auto d = std::bit_cast<double>(raw);
    const Ext80 expected[] = {Hard::ToBits(Hard::FromU64(u)), Hard::ToBits(Hard::FromI64(s)),
                              Hard::ToBits(Hard::FromDouble(d))};
    const Ext80 soft[] = {Soft::FromU64(u), Soft::FromI64(s), Soft::FromDouble(d)};
    const Ext80 halves[] = {Halves::FromU64(u), Halves::FromI64(s), Halves::FromDouble(d)};
    g_compared += 7;
    for (int k = 0; k < 3; ++k) {
      if ((expected[k] == soft[k] && expected[k] == halves[k]) || !limit.More()) continue;
      ADD_FAILURE() << "conversion " << k << " of " << u << ", " << s << ", " << std::hex << raw << ": x87 "
                    << Hex(expected[k]) << ", soft " << Hex(soft[k]) << ", halves " << Hex(halves[k]);
    }
    // Back to integers, cut toward zero, for values the callers can give.
    const auto k = Hard::FromU64(1 + gen.Below(1000));
    const Ext80 unsigned_values[] = {Hard::ToBits(Hard::FromU64(u)), Hard::ToBits(Hard::Div(Hard::FromU64(u), k))};
    const Ext80 signed_values[] = {Hard::ToBits(Hard::FromI64(s)), Hard::ToBits(Hard::Div(Hard::FromI64(s), k))};
    for (const Ext80 v : unsigned_values) {
      const std::uint64_t x = Hard::ToU64(Hard::FromBits(v));
      if ((x == Soft::ToU64(v) && x == Halves::ToU64(v)) || !limit.More()) continue;
      ADD_FAILURE() << "ToU64(" << Hex(v) << "): x87 " << x << ", soft " << Soft::ToU64(v) << ", halves "
                    << Halves::ToU64(v);
    }
    for (const Ext80 v : signed_values) {
      const std::int64_t x = Hard::ToI64(Hard::FromBits(v));
      if ((x == Soft::ToI64(v) && x == Halves::ToI64(v)) || !limit.More()) continue;
      ADD_FAILURE() << "ToI64(" << Hex(v) << "): x87 " << x << ", soft " << Soft::ToI64(v) << ", halves "
                    << Halves::ToI64(v);
    }
  }
}

// The templates of the core with each backend.
TEST(Differential, ReadingTexts) {
  testing::Texts gen(SeedFor("read"));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(0.06);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::string text = gen.Number();
    const char separator = gen.Separator();
    Hard::Value h{};
    Soft::Value s{};
    Halves::Value p{};
    const bool hok = TryReadNumberWith<Hard>(text, separator, h);
    const bool sok = TryReadNumberWith<Soft>(text, separator, s);
    const bool pok = TryReadNumberWith<Halves>(text, separator, p);
    ++g_compared;
    const Ext80 hb = hok ? Hard::ToBits(h) : Ext80{};
    const Ext80 sb = sok ? s : Ext80{};
    const Ext80 pb = pok ? p : Ext80{};
    if ((hok == sok && hok == pok && hb == sb && hb == pb) || !limit.More()) continue;
    ADD_FAILURE() << "reading \"" << text << "\" with '" << separator << "': x87 " << hok << " " << Hex(hb)
                  << ", soft " << sok << " " << Hex(sb) << ", halves " << pok << " " << Hex(pb);
  }
}

TEST(Differential, WritingDoublesAndExtendedValues) {
  testing::Operands gen(SeedFor("write"));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(0.06);
  for (std::uint64_t i = 0; i < n; ++i) {
    Ext80 v;
    if (gen.Coin()) {
      v = Hard::ToBits(Hard::FromDouble(std::bit_cast<double>(gen.Bits())));
    } else {
      v = gen.Coin() ? gen.Finite() : gen.DoubleTie();
    }
    const std::string h = WriteNumberWith<Hard>(Hard::FromBits(v), '.');
    const std::string s = WriteNumberWith<Soft>(v, '.');
    const std::string p = WriteNumberWith<Halves>(v, '.');
    ++g_compared;
    if ((h == s && h == p) || !limit.More()) continue;
    ADD_FAILURE() << "writing " << Hex(v) << ": x87 " << h << ", soft " << s << ", halves " << p;
  }
}

// A list's outcome: the total's bits and text, or where and how it failed.
template <class A>
std::string SumList(const std::vector<std::string>& lines) {
  BasicSummer<A> summer('.');
  std::size_t at = 0;
  try {
    for (; at < lines.size(); ++at) summer.AddLine(lines[at]);
  } catch (const Exception& failure) {
    return "line " + std::to_string(at) + ": " + failure.what();
  }
  char bits[24];
  std::snprintf(bits, sizeof bits, "%016" PRIX64 " ", DoubleBits(summer.Total()));
  return bits + summer.TotalText();
}

// A column as the column engine sums it: most lines in the plain shape,
// whose values the adding stage makes by its own scaling and adds in a
// stretch (or a run of whole numbers at once), the rest read in full.
template <class A>
std::string SumColumn(const std::string& text) {
  listio::ColumnSummer<A> column('.');
  try {
    column.Feed(text);
    column.Finish();
  } catch (const Exception& failure) {
    return "after " + std::to_string(column.Summer().LinesAdded()) + " lines: " + failure.what();
  }
  char bits[48];
  std::snprintf(bits, sizeof bits, "%zu lines, %016" PRIX64 " ", column.Summer().LinesAdded(),
                DoubleBits(column.Summer().Total()));
  return bits + column.Summer().TotalText();
}

// A plain line: a sign now and then, whole digits, and a fraction in most
// columns; every digit count the plain shape takes, and zeros of both signs.
std::string PlainLine(testing::Texts& gen, std::uint64_t fraction_digits) {
  std::string t;
  if (gen.Below(4) == 0) t += '-';
  const std::uint64_t whole = gen.Below(10);
  for (std::uint64_t i = 0; i < whole; ++i) t += static_cast<char>('0' + gen.Below(10));
  if (whole == 0) t += '0';
  if (fraction_digits != 0) {
    t += '.';
    for (std::uint64_t i = 0; i < fraction_digits; ++i) t += static_cast<char>('0' + gen.Below(10));
  }
  return t;
}

TEST(Differential, SummingColumns) {
  testing::Texts gen(SeedFor("column"));
  DifferenceLimit limit;
  const std::uint64_t n = Cases(0.04) / 64 + 1;
  for (std::uint64_t i = 0; i < n; ++i) {
    // A column's fractions keep to a few widths, or to none for stretches.
    const std::uint64_t widths[] = {gen.Below(16), gen.Below(3), 0};
    std::string text;
    const std::uint64_t lines = 1 + gen.Below(200);
    for (std::uint64_t k = 0; k < lines; ++k) {
      const std::uint64_t kind = gen.Below(64);
      text += kind == 0 ? gen.ListLine() : PlainLine(gen, widths[(k / 16 + kind) % 3]);
      text += '\n';
    }
    const std::string h = SumColumn<Hard>(text);
    const std::string s = SumColumn<Soft>(text);
    const std::string p = SumColumn<Halves>(text);
    g_compared += lines;
    if ((h == s && h == p) || !limit.More()) continue;
    ADD_FAILURE() << "column:\n" << text << "x87 " << h << "\nsoft " << s << "\nhalves " << p;
  }
}

TEST(Differential, SummingLists) {
  testing::Texts gen(SeedFor("sum"));
  DifferenceLimit limit;
  // Each list is several operations; the share counts its lines.
  const std::uint64_t n = Cases(0.04) / 8 + 1;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::vector<std::string> lines(1 + gen.Below(16));
    for (std::string& line : lines) line = gen.ListLine();
    const std::string h = SumList<Hard>(lines);
    const std::string s = SumList<Soft>(lines);
    const std::string p = SumList<Halves>(lines);
    g_compared += lines.size();
    if ((h == s && h == p) || !limit.More()) continue;
    std::string list;
    for (const std::string& line : lines) list += line + "\\n";
    ADD_FAILURE() << "summing \"" << list << "\": x87 " << h << ", soft " << s << ", halves " << p;
  }
}

}  // namespace
}  // namespace zoruka

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--count" || arg == "--seed") && i + 1 < argc) {
      const std::uint64_t value = std::strtoull(argv[++i], nullptr, 10);
      (arg == "--count" ? zoruka::g_count : zoruka::g_seed) = value;
    } else {
      std::fprintf(stderr, "usage: %s [gtest options] [--count N] [--seed N]\n", argv[0]);
      return 2;
    }
  }
  std::printf("soft_differential: count %" PRIu64 ", seed %" PRIu64 "\n", zoruka::g_count, zoruka::g_seed);
  const int status = RUN_ALL_TESTS();
  std::printf("soft_differential: %" PRIu64 " cases compared on three backends (seed %" PRIu64 ")\n",
              zoruka::g_compared, zoruka::g_seed);
  return status;
}
