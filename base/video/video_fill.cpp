#include "video_fill.h"

#include <cstring>
#include <cwchar>

namespace {

// One row's worth of a pixel value laid out kPattern bytes at a time: a
// whole number of pixels of 1, 2, 3 or 4 bytes, copied with fixed-size moves
// the compiler turns into vector stores.
const int kPattern = 48;

void fill_rows(Uint8* row, int pitch, size_t bytes, int rows, const Uint8* pattern)
{
    for (int y = 0; y < rows; y++, row += pitch) {
        size_t x = 0;
        for (; x + 2 * kPattern <= bytes; x += 2 * kPattern) {
            memcpy(row + x, pattern, kPattern);
            memcpy(row + x + kPattern, pattern, kPattern);
        }
        for (; x + kPattern <= bytes; x += kPattern) memcpy(row + x, pattern, kPattern);
        memcpy(row + x, pattern, bytes - x);
    }
}

// 4-byte pixels: the C library's wide fill, where a wide character is 4 bytes.
void fill_rows4(Uint8* row, int pitch, int w, int rows, Uint32 colour, const Uint8* pattern)
{
    if (sizeof(wchar_t) != 4) {
        fill_rows(row, pitch, (size_t)w * 4, rows, pattern);
        return;
    }
    wchar_t c;
    memcpy(&c, &colour, sizeof c);
    for (int y = 0; y < rows; y++, row += pitch) wmemset((wchar_t*)(void*)row, c, (size_t)w);
}

}  // namespace

int KOR_FillRect(SDL_Surface* dst, SDL_Rect* rect, Uint32 colour)
{
    if (dst == NULL || dst->format == NULL) {
        SDL_SetError("KOR_FillRect: no surface");
        return -1;
    }
    SDL_Rect r = dst->clip_rect;
    if (rect != NULL) {
        // The rectangle within the clip rectangle, written back as SDL writes it.
        const int x0 = rect->x > r.x ? rect->x : r.x, y0 = rect->y > r.y ? rect->y : r.y;
        const int x1 = rect->x + rect->w < r.x + r.w ? rect->x + rect->w : r.x + r.w;
        const int y1 = rect->y + rect->h < r.y + r.h ? rect->y + rect->h : r.y + r.h;
        rect->x = (Sint16)x0;
        rect->y = (Sint16)y0;
        rect->w = (Uint16)(x1 > x0 ? x1 - x0 : 0);
        rect->h = (Uint16)(y1 > y0 ? y1 - y0 : 0);
        r = *rect;
    }
    if (r.w == 0 || r.h == 0) return 0;
    const int bpp = dst->format->BytesPerPixel;
    if (bpp < 1 || bpp > 4) return SDL_FillRect(dst, &r, colour);
    const bool lock = SDL_MUSTLOCK(dst);
    if (lock && SDL_LockSurface(dst) < 0) return -1;
    Uint8 pattern[kPattern];
    for (int i = 0; i < kPattern; i += bpp) {
        // The pixel's bytes as SDL stores them (a 3-byte pixel in the machine's order).
        if (bpp == 3) {
            const bool big = SDL_BYTEORDER == SDL_BIG_ENDIAN;
            pattern[i] = (Uint8)(big ? colour >> 16 : colour);
            pattern[i + 1] = (Uint8)(colour >> 8);
            pattern[i + 2] = (Uint8)(big ? colour : colour >> 16);
        } else if (bpp == 1) {
            pattern[i] = (Uint8)colour;
        } else if (bpp == 2) {
            const Uint16 v = (Uint16)colour;
            memcpy(pattern + i, &v, 2);
        } else {
            memcpy(pattern + i, &colour, 4);
        }
    }
    Uint8* row = (Uint8*)dst->pixels + (size_t)r.y * dst->pitch + (size_t)r.x * bpp;
    if (bpp == 4) fill_rows4(row, dst->pitch, r.w, r.h, colour, pattern);
    else fill_rows(row, dst->pitch, (size_t)r.w * bpp, r.h, pattern);
    if (lock) SDL_UnlockSurface(dst);
    return 0;
}
