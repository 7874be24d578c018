// Chooses the 80-bit arithmetic the program computes with, and states what
// every backend offers (ArithBackend).
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "summation/arith_soft.h"
#include "summation/arith_x87.h"
#include "summation/ext80.h"

namespace zoruka {

// A backend is a struct of static functions over its own Value type. Every
// arithmetic operation is rounded once, to a 64-bit significand (ToDouble: to
// a double), to nearest with ties to even, over the full 80-bit range with
// gradual underflow, and comes in a plain form and in a form that also
// reports, in `flags`, the exception flags that this one operation raised.
//
// A::Guard is what the operations need of the processor, held for a span of
// work: every thread that sums or reads holds one (per command or block,
// never per line) and the caller's state is back when it ends.
template <class A>
concept ArithBackend =
    std::is_trivially_copyable_v<typename A::Value> && std::default_initializable<typename A::Value> &&
    std::default_initializable<typename A::Guard> && !std::copy_constructible<typename A::Guard> &&
    requires(typename A::Value v, Ext80 bits, std::uint64_t u, std::int64_t i, double d, double& total,
             unsigned& flags) {
      { A::kName } -> std::convertible_to<const char*>;
      // Exact conversions; ToU64 and ToI64 take integral values inside the
      // target's range and cut anything after the point.
      { A::FromBits(bits) } -> std::same_as<typename A::Value>;
      { A::ToBits(v) } -> std::same_as<Ext80>;
      { A::FromU64(u) } -> std::same_as<typename A::Value>;
      { A::FromI64(i) } -> std::same_as<typename A::Value>;
      { A::FromDouble(d) } -> std::same_as<typename A::Value>;
      { A::ToU64(v) } -> std::same_as<std::uint64_t>;
      { A::ToI64(v) } -> std::same_as<std::int64_t>;
      { A::Zero() } -> std::same_as<typename A::Value>;
      { A::Neg(v) } -> std::same_as<typename A::Value>;
      { A::Less(v, v) } -> std::same_as<bool>;
      { A::IsInf(v) } -> std::same_as<bool>;

      // Rounded operations; an overflow of ToDouble gives an infinity.
      { A::Mul(v, v) } -> std::same_as<typename A::Value>;
      { A::Div(v, v) } -> std::same_as<typename A::Value>;
      { A::Add(v, v) } -> std::same_as<typename A::Value>;
      { A::RoundToInt(v) } -> std::same_as<typename A::Value>;
      { A::ToDouble(v) } -> std::same_as<double>;
      { A::Mul(v, v, flags) } -> std::same_as<typename A::Value>;
      { A::Div(v, v, flags) } -> std::same_as<typename A::Value>;
      { A::Add(v, v, flags) } -> std::same_as<typename A::Value>;
      { A::RoundToInt(v, flags) } -> std::same_as<typename A::Value>;
      { A::ToDouble(v, flags) } -> std::same_as<double>;

      // The summing step in one piece: total becomes ToDouble(Add(total, v)),
      // the total widened exactly; an overflow leaves an infinity.
      { A::AddInto(total, v) } -> std::same_as<void>;
    };

static_assert(ArithBackend<SoftArith>);
static_assert(ArithBackend<soft::BasicSoftArith<soft::Wide64>>);  // as built without __int128
#if ZORUKA_HAVE_X87
static_assert(ArithBackend<X87Arith>);
#endif

// The x87 where long double is its 80-bit type, unless the build asks for
// the software backend (ZORUKA_SOFT_FLOAT); the software one everywhere else.
#if ZORUKA_HAVE_X87 && !defined(ZORUKA_SOFT_FLOAT)
using Arith = X87Arith;
#else
using Arith = SoftArith;
#endif

}  // namespace zoruka

// Expands MACRO(Backend) for every backend this machine can build, so that
// the templates of reading, writing and summing exist for each of them and
// tests can compare them.
#if ZORUKA_HAVE_X87
#define ZORUKA_FOR_EACH_BACKEND(MACRO) MACRO(::zoruka::X87Arith) MACRO(::zoruka::SoftArith)
#else
#define ZORUKA_FOR_EACH_BACKEND(MACRO) MACRO(::zoruka::SoftArith)
#endif
