#!/usr/bin/env python3
"""Prints the power-of-ten tables as 80-bit constants: 10^n rounded to a
64-bit significand, to nearest with ties to even, with exact integers."""

def ext80(n):
    v = 10 ** n
    length = v.bit_length()
    shift = length - 64
    if shift <= 0:
        sig = v << -shift
    else:
        sig, rem = v >> shift, v & ((1 << shift) - 1)
        half = 1 << (shift - 1)
        assert rem != half, "no entry is a tie"
        if rem > half or (rem == half and sig & 1):
            sig += 1
        if sig >> 64:
            sig >>= 1
            length += 1
    return 16383 + length - 1, sig

def table(name, powers):
    print(f"inline constexpr Ext80 {name}[] = {{")
    for n in powers:
        e, s = ext80(n)
        print(f"    {{0x{s:016X}u, 0x{e:04X}u}},  // 1e{n}")
    print("};")

table("kPow10Low", range(0, 32))
table("kPow10Middle", [32 * k for k in range(0, 16)])
table("kPow10High", [512 * k for k in range(0, 10)])
