// How the software arithmetic asks the compiler to lay out its code: the
// common case inline and small, the rare ones out of line.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZORUKA_SOFT_COLD [[gnu::noinline, gnu::cold]]
#define ZORUKA_SOFT_NOINLINE [[gnu::noinline]]
#define ZORUKA_SOFT_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define ZORUKA_SOFT_COLD __declspec(noinline)
#define ZORUKA_SOFT_NOINLINE __declspec(noinline)
#define ZORUKA_SOFT_INLINE __forceinline
#else
#define ZORUKA_SOFT_COLD
#define ZORUKA_SOFT_NOINLINE
#define ZORUKA_SOFT_INLINE inline
#endif
