// 80-bit arithmetic on the x87 unit, through the compiler's long double.
//
// The operations need the x87 control word at 0x037F: a 64-bit significand,
// rounding to nearest, every exception masked. That is where Linux and
// mingw start their threads, but not where every thread starts (Windows
// starts the threads of its own thread call at 53-bit precision), and any
// library may change it; so the work of summing and reading runs under a
// Guard, which sets the word and gives the caller's back afterwards. The
// operations themselves never touch it: a guard per block or command costs
// nothing, one per line would.
//
// Operations come in two forms. The plain ones are ordinary long double
// expressions: the x87 rounds each of them once, to 64 bits, and long double
// is the widest type, so there is no excess precision to fear. The ones that
// take `flags` also report the exception flags that this one operation
// raised. Clearing the status word, operating and reading it back happen in
// one asm statement, because the compiler is free to move a plain operation
// across a separate `fnclex` or `fnstsw`.
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "summation/ext80.h"

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 && \
    (defined(__GNUC__) || defined(__clang__))
#define ZORUKA_HAVE_X87 1
#else
#define ZORUKA_HAVE_X87 0
#endif

#if ZORUKA_HAVE_X87

namespace zoruka {

struct X87Arith {
  using Value = long double;
  static constexpr const char* kName = "x87";
  // Ext80 is laid out as the x87 stores its values, and both leave the
  // same bytes after the tenth unused.
  static_assert(sizeof(Ext80) == sizeof(Value) && offsetof(Ext80, sign_exponent) == 8);
  static Value FromBits(Ext80 bits) { return std::bit_cast<Value>(bits); }
  static Ext80 ToBits(Value v) { return std::bit_cast<Ext80>(v); }

  // For as long as it lives, on the thread that made it, the x87 computes
  // as the operations need: its control word is 0x037F. Made, it keeps the
  // caller's x87 environment (control word and exception flags); destroyed,
  // it puts that back, and the flags our work raised go with it.
  //
  // Both edges are asm statements the compiler keeps in order with every
  // access to memory and every call, and no long double is held in an x87
  // register across them. Arithmetic on values held in registers could
  // still move across an edge, so a guard belongs where the work's inputs
  // are read from memory (texts, files, blocks) and its results leave
  // through memory or calls: around a command or a thread's work, never
  // around a bare expression.
  class Guard {
   public:
    Guard() noexcept {
      static constexpr std::uint16_t kWord = 0x037F;
      __asm__ volatile("fnstenv %0\n\tfldcw %1"
                       : "=m"(saved_)
                       : "m"(kWord)
                       : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
    ~Guard() {
      __asm__ volatile("fldenv %0"
                       :
                       : "m"(saved_)
                       : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    struct Environment {
      unsigned char bytes[28];  // fnstenv's layout in 32-bit form, which it uses in both modes
    } saved_;
  };

  // Exact: every 64-bit integer and every double fits a 64-bit significand.
  static Value FromU64(std::uint64_t x) { return static_cast<Value>(x); }
  static Value FromI64(std::int64_t x) { return static_cast<Value>(x); }
  static Value FromDouble(double x) { return static_cast<Value>(x); }
  // For integral values inside the target type's range (the callers ensure it).
  static std::uint64_t ToU64(Value v) { return static_cast<std::uint64_t>(v); }
  static std::int64_t ToI64(Value v) { return static_cast<std::int64_t>(v); }

  static Value Zero() { return 0.0L; }
  static Value Neg(Value a) { return -a; }
  static bool Less(Value a, Value b) { return a < b; }
  static bool IsInf(Value a) { return __builtin_isinf(a) != 0; }

  static Value Mul(Value a, Value b) { return a * b; }
  static Value Div(Value a, Value b) { return a / b; }
  static Value Add(Value a, Value b) { return a + b; }
  static Value RoundToInt(Value a) { return __builtin_rintl(a); }
  // Overflow gives an infinity: with rounding to nearest that is the masked
  // overflow response, so a caller can test the result instead of the flags.
  static double ToDouble(Value a) { return static_cast<double>(a); }

  // total becomes total + v rounded to 64 bits, then to a double, in place.
  // Summing keeps its total in memory and only the x87 touches it, so from
  // one line to the next the chain is one add, one store and one load; the
  // same in plain code would also pass the total through an SSE register.
  // Overflow leaves an infinity, as in ToDouble.
  static void AddInto(double& total, Value v) { __asm__("faddl %0\n\tfstpl %0" : "+m"(total) : "t"(v) : "st"); }

  static Value Mul(Value a, Value b, unsigned& flags) {
    Value r;
    unsigned short sw;
    __asm__ volatile("fnclex\n\tfmulp\n\tfnstsw %1" : "=t"(r), "=a"(sw) : "0"(a), "u"(b) : "st(1)");
    flags |= sw & kFlagsAll;
    return r;
  }
  static Value Div(Value a, Value b, unsigned& flags) {
    // st(1) = a, st(0) = b; fdivrp leaves st(1) / st(0) (AT&T mnemonics name
    // the reversed forms the other way round; the tests pin the direction).
    Value r;
    unsigned short sw;
    __asm__ volatile("fnclex\n\tfdivrp\n\tfnstsw %1" : "=t"(r), "=a"(sw) : "0"(b), "u"(a) : "st(1)");
    flags |= sw & kFlagsAll;
    return r;
  }
  static Value Add(Value a, Value b, unsigned& flags) {
    Value r;
    unsigned short sw;
    __asm__ volatile("fnclex\n\tfaddp\n\tfnstsw %1" : "=t"(r), "=a"(sw) : "0"(a), "u"(b) : "st(1)");
    flags |= sw & kFlagsAll;
    return r;
  }
  static Value RoundToInt(Value a, unsigned& flags) {
    Value r;
    unsigned short sw;
    __asm__ volatile("fnclex\n\tfrndint\n\tfnstsw %1" : "=t"(r), "=a"(sw) : "0"(a));
    flags |= sw & kFlagsAll;
    return r;
  }
  static double ToDouble(Value a, unsigned& flags) {
    double d;
    unsigned short sw;
    __asm__ volatile("fnclex\n\tfstpl %0\n\tfnstsw %1" : "=m"(d), "=a"(sw) : "t"(a) : "st");
    flags |= sw & kFlagsAll;
    return d;
  }
};

}  // namespace zoruka

#endif  // ZORUKA_HAVE_X87
