// 80-bit arithmetic on the x87 unit, through the compiler's long double.
//
// Linux starts every thread with the x87 control word 0x037F: a 64-bit
// significand, rounding to nearest, every exception masked. That is exactly
// the arithmetic we need, so nothing here touches the control word.
//
// Operations come in two forms. The plain ones are ordinary long double
// expressions: the x87 rounds each of them once, to 64 bits, and long double
// is the widest type, so there is no excess precision to fear. The ones that
// take `flags` also report the exception flags that this one operation
// raised. Clearing the status word, operating and reading it back happen in
// one asm statement, because the compiler is free to move a plain operation
// across a separate `fnclex` or `fnstsw`.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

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
  // The x87 stores and loads 80-bit values slowly, so a column's reading
  // leaves integers and the adding stage makes the values, where the
  // division is off the chain of additions and nearly free.
  static constexpr bool kReadMakesValues = false;

  static Value FromBits(Ext80 bits) {
    Value v = 0;
    std::memcpy(&v, &bits.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &bits.sign_exponent, 2);
    return v;
  }
  static Ext80 ToBits(Value v) {
    Ext80 bits;
    std::memcpy(&bits.significand, &v, 8);
    std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return bits;
  }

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
