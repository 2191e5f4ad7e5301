#ifndef KOR_INTERNAL_VIDEO_SIMD_H
#define KOR_INTERNAL_VIDEO_SIMD_H

// The window draws: an alpha frame's translucent pixels, kept by its runs
// (video_runs.h) in windows of neighbouring pixels of a row, each blended
// onto the target as one vector. One file per instruction set:
//   video_simd.cpp       16-byte vectors: SSE2 on x86-64, NEON on ARM, plain
//                        code elsewhere (the same source; video_lanes.h and
//                        the 4-byte window's SSE2 lines are what differ)
//   video_simd_avx2.cpp  two 2-byte windows a 32-byte vector, built with
//                        -mavx2 on x86-64 only and chosen at run time when
//                        the processor has AVX2 (KOR_HasAVX2)
// Every kernel draws the same pixels. Internal: not installed, games do not
// include it.

#include <cstring>

#include <SDL.h>

#include "internal/video_blend.h"
#include "internal/video_blit.h"
#include "internal/video_lanes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOR_BLEND_AVX2 1
#else
#define KOR_BLEND_AVX2 0
#endif

// Pixels a window of translucent pixels spans: 16 bytes of the target.
#define KOR_WINDOW2 8
#define KOR_WINDOW4 4
// Tints a window holds, 32 values of 16 bits (one cache line):
// - for 2-byte targets, the eight pixels' red, green and blue s * a + 128
//   and their 255 - a: [k], [8 + k], [16 + k], [24 + k] for pixel k; a
//   pixel of the window that is not one of its translucent pixels has
//   255 - a of 0xFFFF, over every threshold, and keeps its target pixel;
// - for 4-byte targets, the four pixels' s * a + 128 for the channel in each
//   byte of the target pixel at [4k, 4k + 4) (0 for its unused byte) and
//   their 255 - a at [16 + 4k, 16 + 4k + 4) (0 for the unused byte); a pixel
//   that is not one of the window's has 128 and 255 in every byte, which
//   give back the target's byte exactly.
#define KOR_WINDOW_TINTS 32

// A frame's windows: row y's are first[y] to first[y + 1] - 1, each at
// column x[i] of row y[i] with its tints at tints + i * KOR_WINDOW_TINTS.
struct KOR_Windows {
    const KOR_BlendFormat* blend;  // the target's format
    Uint32* first;                 // h + 1 entries
    Uint16* x;
    Uint16* y;
    Uint16* tints;
    Uint32 count;
};

// The translucent pixels of the block's rows b onto a 2-byte target (row:
// its pixel under the block's top-left corner), pixels whose 255 - a is
// over most left as they are. clipped: the block does not hold the frame's
// whole rows, or the frame is narrower than a window; is565: the target is
// 5-6-5 with red on top (the handheld's and most 16-bit displays').
void KOR_BlendWindows16(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, int most, bool clipped,
                        bool is565);
// The same onto a 4-byte target of 8-bit channels.
void KOR_BlendWindows32(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, bool clipped);

#if KOR_BLEND_AVX2
// KOR_BlendWindows16 with two windows a 32-byte vector; only where
// KOR_HasAVX2() (video_simd_avx2.cpp).
void KOR_BlendWindows16AVX2(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, int most, bool clipped,
                            bool is565);
#endif

// Whether the processor runs AVX2 code and it is allowed (KOR_BlendAllowAVX2).
bool KOR_HasAVX2();

// Lets alpha frames on 2-byte displays be drawn with AVX2 (on 1, the
// default), where the processor has it, or only with the 16-byte vectors
// every x86-64 processor has (0), as the tests draw them both ways. The
// pixels drawn are the same.
void KOR_BlendAllowAVX2(int on);

// ---------------------------------------------------------------------------
// What the 2-byte window draws share (static inline: each kernel's file keeps
// its own copy, compiled for its instruction set)
// ---------------------------------------------------------------------------

// One channel's constants for the window draw.
struct KOR_WindowChannel {
    int up;          // left shift that moves the channel to the top of the lane
    Uint16 top;      // its mask there
    Uint16 times;    // (2^bits + 1) << (8 - bits)
    Uint16 most;     // 2^bits - 1
    Uint16 round;    // of the nearest-value formula
    int shift;       // where the channel lies in the pixel
};

static inline KOR_WindowChannel KOR_MakeWindowChannel(int shift, int loss, int round)
{
    const int bits = 8 - loss;
    return {16 - shift - bits, (Uint16)(((1 << bits) - 1) << (16 - bits)), (Uint16)(((1 << bits) + 1) << (8 - bits)),
            (Uint16)((1 << bits) - 1), (Uint16)round, shift};
}

// What the window draw onto a 2-byte target holds for a whole draw: the
// channels' constants, and the most 255 - a that is drawn.
struct KOR_Window16Draw {
    KOR_WindowChannel cr, cg, cb;
    int most;
    KOR_V8u16 most_lanes;
};

// The window draw's record for a 2-byte format f, drawing pixels whose
// 255 - a is at most most.
template <bool Is565>
static inline KOR_Window16Draw KOR_MakeWindow16Draw(const KOR_BlendFormat& f, int most)
{
    KOR_Window16Draw w;
    w.cr = Is565 ? KOR_WindowChannel{0, 0xF800, 264, 31, 131, 11} : KOR_MakeWindowChannel(f.rshift, f.rloss, f.rround);
    w.cg = Is565 ? KOR_WindowChannel{5, 0xFC00, 260, 63, 129, 5} : KOR_MakeWindowChannel(f.gshift, f.gloss, f.ground);
    w.cb = Is565 ? KOR_WindowChannel{11, 0xF800, 264, 31, 131, 0} : KOR_MakeWindowChannel(f.bshift, f.bloss, f.bround);
    w.most = most;
    w.most_lanes = KOR_Lanes((Uint16)most);
    return w;
}

// One channel of eight pixels blended: the nearest channel value to the
// exact blend, in place.
static inline KOR_V8u16 KOR_BlendChannel8(const KOR_WindowChannel& c, KOR_V8u16 d, KOR_V8u16 pre, KOR_V8u16 inv)
{
    const KOR_V8u16 v = KOR_BlendLanes(pre, KOR_ExpandTop(d, c.up, c.top, c.times), inv);
    return ((v * KOR_Lanes(c.most) + KOR_Lanes(c.round)) >> 8) << c.shift;
}

// A window of eight 2-byte target pixels at to blended with its tints t.
static inline void KOR_BlendWindow16(Uint16* to, const Uint16* t, const KOR_Window16Draw& w)
{
    KOR_V8u16 d, pr, pg, pb, v;
    memcpy(&d, to, 16);
    memcpy(&pr, t, 16);
    memcpy(&pg, t + 8, 16);
    memcpy(&pb, t + 16, 16);
    memcpy(&v, t + 24, 16);
    KOR_V8u16 out =
        KOR_BlendChannel8(w.cr, d, pr, v) | KOR_BlendChannel8(w.cg, d, pg, v) | KOR_BlendChannel8(w.cb, d, pb, v);
    // A faint pixel, or one not of the window, puts back what was there.
    const KOR_V8u16 drawn = (KOR_V8u16)(v <= w.most_lanes);
    out = (out & drawn) | (d & ~drawn);
    memcpy(to, &out, 16);
}

// A window reaching outside the block's columns (or of a format the
// nearest-value formula does not fit), pixel by pixel: only its pixels
// inside columns left to right - 1 (to[x] being column x).
static inline void KOR_BlendWindow16Pixels(const KOR_BlendFormat& f, Uint16* to, int x, const Uint16* t, int left,
                                           int right, int most)
{
    for (int k = 0; k < KOR_WINDOW2; k++) {
        const int c = x + k;
        if (c < left || c >= right || t[24 + k] > most) continue;
        const KOR_Tint tint = {t[k], t[8 + k], t[16 + k], t[24 + k]};
        KOR_Blend16(f, to + c, tint);
    }
}

#endif
