// Chooses the 80-bit arithmetic the program computes with.
//
// Every backend is a struct of static functions with the same names (see
// X87Arith): a Value type, conversions to and from Ext80, 64-bit integers and
// doubles, and Mul, Div, Add, RoundToInt and ToDouble, each rounded once to
// a 64-bit significand (ToDouble: to 53 bits), in a plain form and in a form
// that also reports the exception flags that one operation raised.
#pragma once

#include "summation/arith_soft.h"
#include "summation/arith_x87.h"

// The x87 where long double is its 80-bit type, unless the build asks for
// the software backend (ZORUKA_SOFT_FLOAT); the software one everywhere else.
namespace zoruka {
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
