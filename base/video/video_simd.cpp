#include "internal/video_simd.h"

// The window draws with 16-byte vectors: SSE2 on x86-64, NEON on ARM, plain
// code elsewhere, one source (video_lanes.h holds the lines that differ, and
// the 4-byte window has SSE2 lines of its own). The choice of the AVX2 draw.

namespace {

// The translucent pixels of the block's rows onto a 2-byte target, a window
// of eight neighbouring pixels a vector, loaded, blended and stored as it
// lies in the row; pixels whose 255 - a is over most (faint ones, and those
// not of the window) keep their target pixel. With Clipped, a window that
// reaches outside the block's columns is blended pixel by pixel, only its
// pixels inside. Formats the nearest-value formula does not fit are
// blended pixel by pixel. With Is565 the format is 5-6-5 with red on top,
// its constants folded in.
template <bool Clipped, bool Is565>
void blend_windows16(const KOR_Windows& win, Uint8* row, int pitch, const KOR_Block& b, int most)
{
    const KOR_BlendFormat& f = *win.blend;
    const KOR_Window16Draw w = KOR_MakeWindow16Draw<Is565>(f, most);
    const Uint16* tints = win.tints;
    const Uint16* wx = win.x;
    const Uint32* first = win.first;
    const int left = b.sx, right = b.sx + b.w;
    const bool vectors = f.rround >= 0 && f.ground >= 0 && f.bround >= 0;
    if (!Clipped && vectors) {
        // Whole rows: the block's windows one after another, each at its
        // row and column.
        const Uint16* wy = win.y;
        for (Uint32 i = first[b.sy], end = first[b.sy + b.h]; i < end; i++) {
            Uint16* p = (Uint16*)(row + (size_t)(wy[i] - b.sy) * pitch) + wx[i];
            KOR_BlendWindow16(p, tints + (size_t)i * KOR_WINDOW_TINTS, w);
        }
        return;
    }
    for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
        Uint16* to = (Uint16*)row - left;  // column x of the frame is to[x]
        for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
            const int x = wx[i];
            const Uint16* t = tints + (size_t)i * KOR_WINDOW_TINTS;
            if (!vectors || (Clipped && (x < left || x + KOR_WINDOW2 > right))) {
                KOR_BlendWindow16Pixels(f, to, x, t, left, right, most);
            } else {
                KOR_BlendWindow16(to + x, t, w);
            }
        }
    }
}

// A window of four 4-byte target pixels at to blended with its tints t.
inline void blend_window32(Uint8* to, const Uint16* t)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), times = _mm_set1_epi16(257);
    const __m128i d = _mm_loadu_si128((const __m128i*)to);
    const __m128i* tv = (const __m128i*)t;
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_loadu_si128(tv + 2));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_loadu_si128(tv + 3));
    lo = _mm_mulhi_epu16(_mm_add_epi16(lo, _mm_loadu_si128(tv)), times);
    hi = _mm_mulhi_epu16(_mm_add_epi16(hi, _mm_loadu_si128(tv + 1)), times);
    _mm_storeu_si128((__m128i*)to, _mm_packus_epi16(lo, hi));
#else
    KOR_V8u8 d0, d1;
    KOR_V8u16 p0, p1, v0, v1;
    memcpy(&d0, to, 8);
    memcpy(&d1, to + 8, 8);
    memcpy(&p0, t, 16);
    memcpy(&p1, t + 8, 16);
    memcpy(&v0, t + 16, 16);
    memcpy(&v1, t + 24, 16);
    const KOR_V8u8 o0 = __builtin_convertvector(KOR_BlendLanes(p0, __builtin_convertvector(d0, KOR_V8u16), v0), KOR_V8u8);
    const KOR_V8u8 o1 = __builtin_convertvector(KOR_BlendLanes(p1, __builtin_convertvector(d1, KOR_V8u16), v1), KOR_V8u8);
    memcpy(to, &o0, 8);
    memcpy(to + 8, &o1, 8);
#endif
}

// A window of four 4-byte pixels reaching outside the block's columns,
// pixel by pixel: only its pixels inside columns left to right - 1 (column
// x at to + 4x).
inline void blend_window32_pixels(Uint8* to, int x, const Uint16* t, int left, int right)
{
    for (int k = 0; k < KOR_WINDOW4; k++) {
        const int c = x + k;
        if (c < left || c >= right) continue;
        Uint8* p = to + 4 * c;
        for (int byte = 0; byte < 4; byte++) {
            p[byte] = (Uint8)KOR_BlendChannel(t[4 * k + byte], p[byte], t[16 + 4 * k + byte]);
        }
    }
}

// The translucent pixels of the block's rows onto a 4-byte target, a window
// of four neighbouring pixels (16 bytes) as two vectors of two pixels; with
// Clipped, a window reaching outside the block's columns pixel by pixel.
template <bool Clipped>
void blend_windows32(const KOR_Windows& win, Uint8* row, int pitch, const KOR_Block& b)
{
    const Uint16* tints = win.tints;
    const Uint16* wx = win.x;
    const Uint32* first = win.first;
    const int left = b.sx, right = b.sx + b.w;
    for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
        Uint8* to = row - (ptrdiff_t)left * 4;  // column x of the frame is at to + 4x
        for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
            const int x = wx[i];
            const Uint16* t = tints + (size_t)i * KOR_WINDOW_TINTS;
            if (Clipped && (x < left || x + KOR_WINDOW4 > right)) blend_window32_pixels(to, x, t, left, right);
            else blend_window32(to + 4 * x, t);
        }
    }
}

#if KOR_BLEND_AVX2
bool g_avx2_allowed = true;
#endif

}  // namespace

void KOR_BlendWindows16(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, int most, bool clipped,
                        bool is565)
{
    if (is565 && !clipped) blend_windows16<false, true>(w, row, pitch, b, most);
    else if (is565) blend_windows16<true, true>(w, row, pitch, b, most);
    else if (!clipped) blend_windows16<false, false>(w, row, pitch, b, most);
    else blend_windows16<true, false>(w, row, pitch, b, most);
}

void KOR_BlendWindows32(const KOR_Windows& w, Uint8* row, int pitch, const KOR_Block& b, bool clipped)
{
    if (!clipped) blend_windows32<false>(w, row, pitch, b);
    else blend_windows32<true>(w, row, pitch, b);
}

bool KOR_HasAVX2()
{
#if KOR_BLEND_AVX2
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && g_avx2_allowed;
#else
    return false;
#endif
}

void KOR_BlendAllowAVX2(int on)
{
#if KOR_BLEND_AVX2
    g_avx2_allowed = on != 0;
#else
    (void)on;
#endif
}
