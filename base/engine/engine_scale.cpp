#include "engine_scale.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine_log.h"

namespace {

// ceil(a * b / c) for a, b >= 0 and c > 0.
long long ceil_mul_div(long long a, long long b, long long c)
{
    return (a * b + c - 1) / c;
}

// A pixel of bpp bytes, copied count times from p to d.
inline void put_pixel(Uint8* d, const Uint8* p, int bpp, int count)
{
    switch (bpp) {
    case 2: {
        Uint16 v;
        memcpy(&v, p, 2);
        for (int i = 0; i < count; i++) memcpy(d + 2 * i, &v, 2);
        break;
    }
    case 4: {
        Uint32 v;
        memcpy(&v, p, 4);
        for (int i = 0; i < count; i++) memcpy(d + 4 * i, &v, 4);
        break;
    }
    default:
        for (int i = 0; i < count; i++) memcpy(d + bpp * i, p, (size_t)bpp);
        break;
    }
}

// Rows of n source pixels widened by a whole factor. Each writes n * f
// pixels to d. Loads and stores go through memcpy or unaligned vector
// stores: a row may start at any pixel of the destination.
void widen16x2(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 2 * i));
        _mm_storeu_si128((__m128i*)(d + 4 * i), _mm_unpacklo_epi16(v, v));
        _mm_storeu_si128((__m128i*)(d + 4 * i + 16), _mm_unpackhi_epi16(v, v));
    }
#endif
    for (; i < n; i++) {
        Uint16 p;
        memcpy(&p, s + 2 * i, 2);
        Uint32 v = (Uint32)p | ((Uint32)p << 16);  // the same in either byte order
        memcpy(d + 4 * i, &v, 4);
    }
}

void widen16x3(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    // Eight pixels make 24: each output vector takes the two 32-bit pairs
    // it needs into each half, then spreads them within the halves.
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 2 * i));
        __m128i a = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 1, 0));
        __m128i b = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 2, 2, 1));
        __m128i c = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
        a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(1, 0, 0, 0)), _MM_SHUFFLE(2, 2, 1, 1));
        b = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, _MM_SHUFFLE(1, 1, 1, 0)), _MM_SHUFFLE(1, 0, 0, 0));
        c = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(2, 2, 1, 1)), _MM_SHUFFLE(1, 1, 1, 0));
        _mm_storeu_si128((__m128i*)(d + 6 * i), a);
        _mm_storeu_si128((__m128i*)(d + 6 * i + 16), b);
        _mm_storeu_si128((__m128i*)(d + 6 * i + 32), c);
    }
#endif
    for (; i < n; i++) {
        Uint16 p;
        memcpy(&p, s + 2 * i, 2);
        Uint16 three[3] = {p, p, p};
        memcpy(d + 6 * i, three, 6);
    }
}

void widen16x4(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 2 * i));
        __m128i lo = _mm_unpacklo_epi16(v, v), hi = _mm_unpackhi_epi16(v, v);
        _mm_storeu_si128((__m128i*)(d + 8 * i), _mm_unpacklo_epi32(lo, lo));
        _mm_storeu_si128((__m128i*)(d + 8 * i + 16), _mm_unpackhi_epi32(lo, lo));
        _mm_storeu_si128((__m128i*)(d + 8 * i + 32), _mm_unpacklo_epi32(hi, hi));
        _mm_storeu_si128((__m128i*)(d + 8 * i + 48), _mm_unpackhi_epi32(hi, hi));
    }
#endif
    for (; i < n; i++) {
        Uint16 p;
        memcpy(&p, s + 2 * i, 2);
        Uint32 v = (Uint32)p | ((Uint32)p << 16);
        memcpy(d + 8 * i, &v, 4);
        memcpy(d + 8 * i + 4, &v, 4);
    }
}

void widen32x2(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 4 * i));
        _mm_storeu_si128((__m128i*)(d + 8 * i), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128((__m128i*)(d + 8 * i + 16), _mm_unpackhi_epi32(v, v));
    }
#endif
    for (; i < n; i++) {
        Uint32 p;
        memcpy(&p, s + 4 * i, 4);
        Uint32 two[2] = {p, p};
        memcpy(d + 8 * i, two, 8);
    }
}

void widen32x3(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 4 * i));
        _mm_storeu_si128((__m128i*)(d + 12 * i), _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
        _mm_storeu_si128((__m128i*)(d + 12 * i + 16), _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
        _mm_storeu_si128((__m128i*)(d + 12 * i + 32), _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    }
#endif
    for (; i < n; i++) {
        Uint32 p;
        memcpy(&p, s + 4 * i, 4);
        Uint32 three[3] = {p, p, p};
        memcpy(d + 12 * i, three, 12);
    }
}

void widen32x4(Uint8* d, const Uint8* s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128((const __m128i*)(s + 4 * i));
        __m128i lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
        _mm_storeu_si128((__m128i*)(d + 16 * i), _mm_unpacklo_epi64(lo, lo));
        _mm_storeu_si128((__m128i*)(d + 16 * i + 16), _mm_unpackhi_epi64(lo, lo));
        _mm_storeu_si128((__m128i*)(d + 16 * i + 32), _mm_unpacklo_epi64(hi, hi));
        _mm_storeu_si128((__m128i*)(d + 16 * i + 48), _mm_unpackhi_epi64(hi, hi));
    }
#endif
    for (; i < n; i++) {
        Uint32 p;
        memcpy(&p, s + 4 * i, 4);
        Uint32 four[4] = {p, p, p, p};
        memcpy(d + 16 * i, four, 16);
    }
}

typedef void (*Widen)(Uint8* d, const Uint8* s, int n);

// The fast row builder for a whole factor f at bpp bytes, or null.
Widen fast_widen(int bpp, int f)
{
    if (bpp == 2) {
        if (f == 2) return widen16x2;
        if (f == 3) return widen16x3;
        if (f == 4) return widen16x4;
    } else if (bpp == 4) {
        if (f == 2) return widen32x2;
        if (f == 3) return widen32x3;
        if (f == 4) return widen32x4;
    }
    return NULL;
}

// Builds destination columns [x0, x1) (relative to the picture's left
// edge) of one row from the source row s.
struct RowBuilder {
    int bpp;
    long long src_w, dst_w;
    int factor;      // dst_w / src_w when it is whole, else 0
    Widen widen;     // the fast builder for that factor, or null

    void build(Uint8* d, const Uint8* s, int x0, int x1) const
    {
        if (factor == 1) {
            memcpy(d, s + (size_t)x0 * bpp, (size_t)(x1 - x0) * bpp);
            return;
        }
        if (factor > 1) {
            const int f = factor;
            int x = x0;
            // A picture clipped by the destination may start or end inside
            // a widened pixel: those columns are put one by one.
            int head_end = (x + f - 1) / f * f;
            if (head_end > x1) head_end = x1;
            if (x < head_end) {
                put_pixel(d, s + (size_t)(x / f) * bpp, bpp, head_end - x);
                d += (size_t)(head_end - x) * bpp;
                x = head_end;
            }
            int whole = (x1 - x) / f;
            if (whole > 0) {
                if (widen != NULL) {
                    widen(d, s + (size_t)(x / f) * bpp, whole);
                    d += (size_t)whole * f * bpp;
                } else {
                    const Uint8* p = s + (size_t)(x / f) * bpp;
                    for (int i = 0; i < whole; i++) {
                        put_pixel(d, p, bpp, f);
                        d += (size_t)f * bpp;
                        p += bpp;
                    }
                }
                x += whole * f;
            }
            if (x < x1) put_pixel(d, s + (size_t)(x / f) * bpp, bpp, x1 - x);
            return;
        }
        // Any other ratio: the source column steps by src_w / dst_w.
        long long num = (long long)x0 * src_w;
        long long sx = num / dst_w, rem = num % dst_w;
        for (int x = x0; x < x1; x++) {
            put_pixel(d, s + (size_t)sx * bpp, bpp, 1);
            d += bpp;
            rem += src_w;
            while (rem >= dst_w) {
                rem -= dst_w;
                sx++;
            }
        }
    }
};

// The picture's source rectangle after clipping `from`, as [ax, bx) x [ay, by).
bool source_range(const KOR_ScaleMap& map, const SDL_Rect* from, int src_w, int src_h, long long& ax,
                  long long& ay, long long& bx, long long& by)
{
    long long w = map.src_w < src_w ? map.src_w : src_w;
    long long h = map.src_h < src_h ? map.src_h : src_h;
    ax = 0, ay = 0, bx = w, by = h;
    if (from != NULL) {
        ax = from->x, ay = from->y;
        bx = ax + from->w, by = ay + from->h;
        if (ax < 0) ax = 0;
        if (ay < 0) ay = 0;
        if (bx > w) bx = w;
        if (by > h) by = h;
    }
    return ax < bx && ay < by;
}

bool area(const KOR_ScaleMap& map, const SDL_Rect* from, int src_w, int src_h, int dst_w, int dst_h,
          long long r[4])
{
    if (map.src_w < 1 || map.src_h < 1 || map.dst_w < 1 || map.dst_h < 1) return false;
    long long ax, ay, bx, by;
    if (!source_range(map, from, src_w, src_h, ax, ay, bx, by)) return false;
    long long x0 = map.dst_x + ceil_mul_div(ax, map.dst_w, map.src_w);
    long long x1 = map.dst_x + ceil_mul_div(bx, map.dst_w, map.src_w);
    long long y0 = map.dst_y + ceil_mul_div(ay, map.dst_h, map.src_h);
    long long y1 = map.dst_y + ceil_mul_div(by, map.dst_h, map.src_h);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > dst_w) x1 = dst_w;
    if (y1 > dst_h) y1 = dst_h;
    if (x0 >= x1 || y0 >= y1) return false;
    r[0] = x0, r[1] = y0, r[2] = x1, r[3] = y1;
    return true;
}

void set_rect(SDL_Rect* out, const long long* r)
{
    if (out == NULL) return;
    if (r == NULL) {
        out->x = out->y = 0;
        out->w = out->h = 0;
        return;
    }
    out->x = (Sint16)r[0];
    out->y = (Sint16)r[1];
    out->w = (Uint16)(r[2] - r[0]);
    out->h = (Uint16)(r[3] - r[1]);
}

}  // namespace

int KOR_ScaleArea(const KOR_ScaleMap& map, const SDL_Rect* from, int dst_w, int dst_h, SDL_Rect* out)
{
    long long r[4];
    if (!area(map, from, map.src_w, map.src_h, dst_w, dst_h, r)) {
        set_rect(out, NULL);
        return 1;
    }
    set_rect(out, r);
    return 0;
}

int KOR_ScaleRect(SDL_Surface* src, SDL_Surface* dst, const KOR_ScaleMap& map, const SDL_Rect* from,
                  SDL_Rect* out)
{
    if (src == NULL || dst == NULL || src == dst) {
        KOR_LogError("*KOR_ScaleRect: ERROR needs two different surfaces\n");
        set_rect(out, NULL);
        return 1;
    }
    const int bpp = dst->format->BytesPerPixel;
    if (src->format->BytesPerPixel != bpp) {
        KOR_LogError("*KOR_ScaleRect: ERROR the surfaces have %i and %i bytes per pixel\n",
                     src->format->BytesPerPixel, bpp);
        set_rect(out, NULL);
        return 1;
    }
    if (map.src_w < 1 || map.src_h < 1 || map.dst_w < 1 || map.dst_h < 1) {
        KOR_LogError("*KOR_ScaleRect: ERROR a map of %ix%i onto %ix%i has no size\n", map.src_w, map.src_h,
                     map.dst_w, map.dst_h);
        set_rect(out, NULL);
        return 1;
    }
    long long r[4];
    if (!area(map, from, src->w, src->h, dst->w, dst->h, r)) {
        set_rect(out, NULL);
        return 1;
    }
    bool lock_src = SDL_MUSTLOCK(src), lock_dst = SDL_MUSTLOCK(dst);
    if (lock_src && SDL_LockSurface(src) < 0) {
        KOR_LogError("*KOR_ScaleRect: ERROR cannot lock the source: %s\n", SDL_GetError());
        set_rect(out, NULL);
        return 1;
    }
    if (lock_dst && SDL_LockSurface(dst) < 0) {
        if (lock_src) SDL_UnlockSurface(src);
        KOR_LogError("*KOR_ScaleRect: ERROR cannot lock the destination: %s\n", SDL_GetError());
        set_rect(out, NULL);
        return 1;
    }

    RowBuilder rows;
    rows.bpp = bpp;
    rows.src_w = map.src_w;
    rows.dst_w = map.dst_w;
    rows.factor = map.dst_w % map.src_w == 0 ? map.dst_w / map.src_w : 0;
    rows.widen = rows.factor > 1 ? fast_widen(bpp, rows.factor) : NULL;

    const int x0 = (int)(r[0] - map.dst_x), x1 = (int)(r[2] - map.dst_x);
    const size_t row_bytes = (size_t)(x1 - x0) * bpp;
    const int src_pitch = src->pitch, dst_pitch = dst->pitch;
    const Uint8* src_pixels = (const Uint8*)src->pixels;
    Uint8* to = (Uint8*)dst->pixels + (size_t)r[1] * dst_pitch + (size_t)r[0] * bpp;
    const Uint8* built = NULL;
    long long last_sy = -1;
    const long long src_h = map.src_h, dst_h = map.dst_h;
    long long num = (r[1] - map.dst_y) * src_h;
    long long sy = num / dst_h, rem = num % dst_h;
    for (long long y = r[1]; y < r[3]; y++) {
        if (sy == last_sy) {
            // The same source row as the row above: copy what was built.
            memcpy(to, built, row_bytes);
        } else {
            rows.build(to, src_pixels + (size_t)sy * src_pitch, x0, x1);
            built = to;
            last_sy = sy;
        }
        to += dst_pitch;
        rem += src_h;
        while (rem >= dst_h) {
            rem -= dst_h;
            sy++;
        }
    }

    if (lock_dst) SDL_UnlockSurface(dst);
    if (lock_src) SDL_UnlockSurface(src);
    set_rect(out, r);
    return 0;
}
