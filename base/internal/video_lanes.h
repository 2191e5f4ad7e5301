#ifndef KOR_INTERNAL_VIDEO_LANES_H
#define KOR_INTERNAL_VIDEO_LANES_H

// Vectors of eight 16-bit lanes (GCC's and Clang's vector extensions) and
// the few steps of the exact blend (video_alpha.h) done on all eight lanes
// at once, for the alpha draws of video_blend.cpp and video_simd.cpp. The
// one step the vector extensions do not give, the high half of a product,
// is written per instruction set: SSE2 on x86-64, NEON on ARM, plain code
// elsewhere. Everything here is static inline, so that a file compiled for
// another instruction set (video_simd_avx2.cpp) keeps its own copies.
// Internal: not installed, games do not include it.

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

typedef Uint16 KOR_V8u16 __attribute__((vector_size(16)));
typedef Uint8 KOR_V8u8 __attribute__((vector_size(8)));

// Eight lanes of v.
static inline KOR_V8u16 KOR_Lanes(Uint16 v)
{
    return (KOR_V8u16){v, v, v, v, v, v, v, v};
}

// The high 16 bits of each lane's product.
static inline KOR_V8u16 KOR_MulhiLanes(KOR_V8u16 a, KOR_V8u16 b)
{
#if defined(__SSE2__)
    return (KOR_V8u16)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
#elif defined(__ARM_NEON)
    const uint16x8_t x = (uint16x8_t)a, y = (uint16x8_t)b;
    const uint32x4_t lo = vmull_u16(vget_low_u16(x), vget_low_u16(y));
    const uint32x4_t hi = vmull_u16(vget_high_u16(x), vget_high_u16(y));
    return (KOR_V8u16)vcombine_u16(vshrn_n_u32(lo, 16), vshrn_n_u32(hi, 16));
#else
    typedef Uint32 V8u32 __attribute__((vector_size(32)));
    return __builtin_convertvector(
        (__builtin_convertvector(a, V8u32) * __builtin_convertvector(b, V8u32)) >> 16, KOR_V8u16);
#endif
}

// The blend of video_alpha.h in every lane, t = pre + d * inv and then
// (t + (t >> 8)) >> 8, which for t up to 65535 is the high half of t * 257.
static inline KOR_V8u16 KOR_BlendLanes(KOR_V8u16 pre, KOR_V8u16 d, KOR_V8u16 inv)
{
    return KOR_MulhiLanes(pre + d * inv, KOR_Lanes(257));
}

// A channel's values of eight 2-byte pixels as the 8-bit colours they
// stand for (the bits repeated, as SDL reads them back).
static inline KOR_V8u16 KOR_ExpandLanes(KOR_V8u16 d, Uint32 mask, int shift, int loss)
{
    KOR_V8u16 v = (d >> shift) & KOR_Lanes((Uint16)(mask >> shift));
    return (v << loss) + (v >> (8 - (loss << 1)));
}

// The channel value whose colour lies nearest to each lane's 8-bit colour
// c, as the channel tables have it: (c * (2^bits - 1) + round) >> 8.
static inline KOR_V8u16 KOR_NearestLanes(KOR_V8u16 c, int loss, int round)
{
    return (c * KOR_Lanes((Uint16)(255 >> loss)) + KOR_Lanes((Uint16)round)) >> 8;
}

// A channel of eight 2-byte pixels as the 8-bit colours they stand for (the
// bits repeated, as SDL reads them back): the channel moved to the top of
// the lane (up bits left, top its mask there) times (2^bits + 1) << (8 -
// bits), high half.
static inline KOR_V8u16 KOR_ExpandTop(KOR_V8u16 d, int up, Uint16 top, Uint16 times)
{
    return KOR_MulhiLanes((d << up) & KOR_Lanes(top), KOR_Lanes(times));
}

#endif
