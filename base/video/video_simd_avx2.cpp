#include "internal/video_simd.h"

// The 2-byte window draw with AVX2: two windows a 32-byte vector. This file
// is built with -mavx2 on x86-64 only (CMakeLists.txt) and runs only where
// KOR_HasAVX2() says the processor has AVX2. Everything in it has internal
// linkage and it calls no inline function of another file: a function it
// emitted for the linker to merge with another file's copy could run AVX2
// instructions on a processor without them.

#include <immintrin.h>

namespace {

typedef Uint16 KOR_V16u16 __attribute__((vector_size(32)));

// One channel of two windows (sixteen pixels) blended, as KOR_BlendChannel8.
inline KOR_V16u16 blend_channel16(const KOR_WindowChannel& c, KOR_V16u16 d, KOR_V16u16 pre, KOR_V16u16 inv)
{
    const KOR_V16u16 top = (KOR_V16u16)_mm256_set1_epi16((short)c.top);
    const KOR_V16u16 times = (KOR_V16u16)_mm256_set1_epi16((short)c.times);
    const KOR_V16u16 most = (KOR_V16u16)_mm256_set1_epi16((short)c.most);
    const KOR_V16u16 round = (KOR_V16u16)_mm256_set1_epi16((short)c.round);
    const KOR_V16u16 d8 = (KOR_V16u16)_mm256_mulhi_epu16((__m256i)((d << c.up) & top), (__m256i)times);
    const KOR_V16u16 v =
        (KOR_V16u16)_mm256_mulhi_epu16((__m256i)(pre + d8 * inv), _mm256_set1_epi16(257));
    return ((v * most + round) >> 8) << c.shift;
}

// The 32 bytes of two windows' tints at offset k of each.
inline KOR_V16u16 pair_lanes(const Uint16* t0, const Uint16* t1, int k)
{
    return (KOR_V16u16)_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)(t0 + k))),
                                               _mm_loadu_si128((const __m128i*)(t1 + k)), 1);
}

// Two windows of eight 2-byte target pixels, at p0 and p1 (not
// overlapping), blended with their tints t0 and t1.
inline void blend_window_pair16(Uint16* p0, const Uint16* t0, Uint16* p1, const Uint16* t1, const KOR_Window16Draw& w)
{
    const KOR_V16u16 d = (KOR_V16u16)_mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)p0)), _mm_loadu_si128((const __m128i*)p1), 1);
    const KOR_V16u16 v = pair_lanes(t0, t1, 24);
    KOR_V16u16 out = blend_channel16(w.cr, d, pair_lanes(t0, t1, 0), v) |
                     blend_channel16(w.cg, d, pair_lanes(t0, t1, 8), v) | blend_channel16(w.cb, d, pair_lanes(t0, t1, 16), v);
    const KOR_V16u16 most_lanes = (KOR_V16u16)_mm256_set1_epi16((short)w.most);
    // v <= most, unsigned: the saturated difference is zero.
    const KOR_V16u16 drawn = (KOR_V16u16)_mm256_cmpeq_epi16(_mm256_subs_epu16((__m256i)v, (__m256i)most_lanes),
                                                            _mm256_setzero_si256());
    out = (out & drawn) | (d & ~drawn);
    _mm_storeu_si128((__m128i*)p0, _mm256_castsi256_si128((__m256i)out));
    _mm_storeu_si128((__m128i*)p1, _mm256_extracti128_si256((__m256i)out, 1));
}

// Takes the window at p with tints t: it waits, or is drawn with the one
// waiting, or, overlapping it, lets that one be drawn alone and waits.
inline void take_window16(Uint16*& waiting, const Uint16*& waiting_tints, Uint16* p, const Uint16* t,
                          const KOR_Window16Draw& w)
{
    if (waiting == NULL) {
        waiting = p;
        waiting_tints = t;
    } else if (p < waiting + KOR_WINDOW2) {
        KOR_BlendWindow16(waiting, waiting_tints, w);
        waiting = p;
        waiting_tints = t;
    } else {
        blend_window_pair16(waiting, waiting_tints, p, t, w);
        waiting = NULL;
    }
}

// The 16-byte draw's rows with two windows a vector: each window that can be
// drawn whole waits for the next, and the two are drawn together, across
// rows; a window overlapping the one waiting (a row's last, moved left at
// the frame's edge) lets that one be drawn alone first.
template <bool Clipped, bool Is565>
void blend_windows16_avx2(const KOR_Windows& win, Uint8* row, int pitch, const KOR_Block& b, int most)
{
    const KOR_BlendFormat& f = *win.blend;
    const KOR_Window16Draw w = KOR_MakeWindow16Draw<Is565>(f, most);
    const Uint16* tints = win.tints;
    const Uint16* wx = win.x;
    const Uint32* first = win.first;
    const int left = b.sx, right = b.sx + b.w;
    Uint16* waiting = NULL;
    const Uint16* waiting_tints = NULL;
    if (!Clipped) {
        const Uint16* wy = win.y;
        for (Uint32 i = first[b.sy], end = first[b.sy + b.h]; i < end; i++) {
            take_window16(waiting, waiting_tints, (Uint16*)(row + (size_t)(wy[i] - b.sy) * pitch) + wx[i],
                          tints + (size_t)i * KOR_WINDOW_TINTS, w);
        }
    } else {
        for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
            Uint16* to = (Uint16*)row - left;  // column x of the frame is to[x]
            for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
                const int x = wx[i];
                const Uint16* t = tints + (size_t)i * KOR_WINDOW_TINTS;
                if (x < left || x + KOR_WINDOW2 > right) KOR_BlendWindow16Pixels(f, to, x, t, left, right, most);
                else take_window16(waiting, waiting_tints, to + x, t, w);
            }
        }
    }
    if (waiting != NULL) KOR_BlendWindow16(waiting, waiting_tints, w);
}

}  // namespace

void KOR_BlendWindows16AVX2(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, int most, bool clipped,
                            bool is565)
{
    if (is565 && !clipped) blend_windows16_avx2<false, true>(w, row, pitch, b, most);
    else if (is565) blend_windows16_avx2<true, true>(w, row, pitch, b, most);
    else if (!clipped) blend_windows16_avx2<false, false>(w, row, pitch, b, most);
    else blend_windows16_avx2<true, false>(w, row, pitch, b, most);
}
