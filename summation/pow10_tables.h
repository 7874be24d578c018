// Powers of ten as 80-bit constants, made by scripts/gen_pow10.py from exact
// integers (10^n rounded to a 64-bit significand, to nearest, ties to even).
// Entry 0 of the middle and high tables is 1 and only keeps the indices plain.
#pragma once

#include "summation/ext80.h"

namespace zoruka {

inline constexpr Ext80 kPow10Low[] = {
    {0x8000000000000000u, 0x3FFFu},  // 1e0
    {0xA000000000000000u, 0x4002u},  // 1e1
    {0xC800000000000000u, 0x4005u},  // 1e2
    {0xFA00000000000000u, 0x4008u},  // 1e3
    {0x9C40000000000000u, 0x400Cu},  // 1e4
    {0xC350000000000000u, 0x400Fu},  // 1e5
    {0xF424000000000000u, 0x4012u},  // 1e6
    {0x9896800000000000u, 0x4016u},  // 1e7
    {0xBEBC200000000000u, 0x4019u},  // 1e8
    {0xEE6B280000000000u, 0x401Cu},  // 1e9
    {0x9502F90000000000u, 0x4020u},  // 1e10
    {0xBA43B74000000000u, 0x4023u},  // 1e11
    {0xE8D4A51000000000u, 0x4026u},  // 1e12
    {0x9184E72A00000000u, 0x402Au},  // 1e13
    {0xB5E620F480000000u, 0x402Du},  // 1e14
    {0xE35FA931A0000000u, 0x4030u},  // 1e15
    {0x8E1BC9BF04000000u, 0x4034u},  // 1e16
    {0xB1A2BC2EC5000000u, 0x4037u},  // 1e17
    {0xDE0B6B3A76400000u, 0x403Au},  // 1e18
    {0x8AC7230489E80000u, 0x403Eu},  // 1e19
    {0xAD78EBC5AC620000u, 0x4041u},  // 1e20
    {0xD8D726B7177A8000u, 0x4044u},  // 1e21
    {0x878678326EAC9000u, 0x4048u},  // 1e22
    {0xA968163F0A57B400u, 0x404Bu},  // 1e23
    {0xD3C21BCECCEDA100u, 0x404Eu},  // 1e24
    {0x84595161401484A0u, 0x4052u},  // 1e25
    {0xA56FA5B99019A5C8u, 0x4055u},  // 1e26
    {0xCECB8F27F4200F3Au, 0x4058u},  // 1e27
    {0x813F3978F8940984u, 0x405Cu},  // 1e28
    {0xA18F07D736B90BE5u, 0x405Fu},  // 1e29
    {0xC9F2C9CD04674EDFu, 0x4062u},  // 1e30
    {0xFC6F7C4045812296u, 0x4065u},  // 1e31
};
inline constexpr Ext80 kPow10Middle[] = {
    {0x8000000000000000u, 0x3FFFu},  // 1e0
    {0x9DC5ADA82B70B59Eu, 0x4069u},  // 1e32
    {0xC2781F49FFCFA6D5u, 0x40D3u},  // 1e64
    {0xEFB3AB16C59B14A3u, 0x413Du},  // 1e96
    {0x93BA47C980E98CE0u, 0x41A8u},  // 1e128
    {0xB616A12B7FE617AAu, 0x4212u},  // 1e160
    {0xE070F78D3927556Bu, 0x427Cu},  // 1e192
    {0x8A5296FFE33CC930u, 0x42E7u},  // 1e224
    {0xAA7EEBFB9DF9DE8Eu, 0x4351u},  // 1e256
    {0xD226FC195C6A2F8Cu, 0x43BBu},  // 1e288
    {0x81842F29F2CCE376u, 0x4426u},  // 1e320
    {0x9FA42700DB900AD2u, 0x4490u},  // 1e352
    {0xC4C5E310AEF8AA17u, 0x44FAu},  // 1e384
    {0xF28A9C07E9B09C59u, 0x4564u},  // 1e416
    {0x957A4AE1EBF7F3D4u, 0x45CFu},  // 1e448
    {0xB83ED8DC0795A262u, 0x4639u},  // 1e480
};
inline constexpr Ext80 kPow10High[] = {
    {0x8000000000000000u, 0x3FFFu},  // 1e0
    {0xE319A0AEA60E91C7u, 0x46A3u},  // 1e512
    {0xC976758681750C17u, 0x4D48u},  // 1e1024
    {0xB2B8353B3993A7E4u, 0x53EDu},  // 1e1536
    {0x9E8B3B5DC53D5DE5u, 0x5A92u},  // 1e2048
    {0x8CA554C020A1F0A6u, 0x6137u},  // 1e2560
    {0xF9895D25D88B5A8Bu, 0x67DBu},  // 1e3072
    {0xDD5DC8A2BF27F3F8u, 0x6E80u},  // 1e3584
    {0xC46052028A20979Bu, 0x7525u},  // 1e4096
    {0xAE3511626ED559F0u, 0x7BCAu},  // 1e4608
};

}  // namespace zoruka
