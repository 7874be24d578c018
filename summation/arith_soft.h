// 80-bit arithmetic in software, giving the x87's results bit for bit.
//
// Where long double is not the x87 type (ARM64, any processor without the
// unit) or the build asks for it, the totals must still come out as on x86,
// so every operation the core uses is done here on integers: the exact
// result first, then one rounding to a 64-bit significand (RoundPack) or to
// a double (RoundPackToDouble), to nearest with ties to even, with gradual
// underflow and the flags the x87 raises with every exception masked.
//
// Each value is kept as its own bits (Ext80). The arithmetic is split by
// concern under summation/soft/, all of it in headers so that the compiler
// inlines across the pieces exactly as in one file:
//   wide.h            products and quotients of 64-bit words
//   special_values.h  the x87's rules for NaNs, invalid encodings, underflow
//   rounding.h        the two roundings, to 80 bits and to a double
//   reciprocal.h      division by a power of ten through its reciprocal
//   operations.h      the operations over them (BasicSoftArith)
#pragma once

#include "summation/soft/operations.h"
#include "summation/soft/wide.h"

namespace zoruka {

struct SoftArith : soft::BasicSoftArith<soft::NativeWide> {};

}  // namespace zoruka
