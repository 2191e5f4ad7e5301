#ifndef KOR_VIDEO_BLIT_H
#define KOR_VIDEO_BLIT_H

// Clipping and copying of rectangles, shared by the toolkit's draw paths
// (images, sprites and their background buffers). A block is clipped once,
// here, in 64-bit arithmetic, and then goes to SDL's lower blit or to a plain
// row copy without being clipped again. Internal: not installed, games do
// not include it; the draws of video_basic.h and video_sprites.h are built
// on it.
//
//   KOR_Block b;
//   if (KOR_ClipBlock(x, y, img->w, img->h, 0, 0, img->w, img->h, screen->clip_rect, b))
//       KOR_BlitBlock(img, screen, b);

#include <cstring>

#include <SDL.h>

#include "video/video_pixel.h"  // KOR_PixelValue, which the draws read pixels with

// A clipped block: its top-left corner on the source and on the target and
// its size; every value fits an SDL_Rect, and w and h are at least 1.
struct KOR_Block {
    int sx, sy;  // top-left corner on the source
    int dx, dy;  // top-left corner on the target
    int w, h;    // size
};

// Clips the w by h block at (sx, sy) of a source of src_w by src_h pixels,
// placed at (dx, dy) on a target, against the source's bounds and the
// target's rectangle `clip` (its clip rectangle, or its bounds). Positions
// of any int value are handled; sizes over 65535 count as 65535. Returns
// true and fills out when something is left, false when nothing is.
inline bool KOR_ClipBlock(long long dx, long long dy, long long w, long long h, long long sx, long long sy,
                          int src_w, int src_h, const SDL_Rect& clip, KOR_Block& out)
{
    if (w > 65535) w = 65535;
    if (h > 65535) h = 65535;
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (sx + w > src_w) w = src_w - sx;
    if (sy + h > src_h) h = src_h - sy;
    if (dx < clip.x) { w -= clip.x - dx; sx += clip.x - dx; dx = clip.x; }
    if (dy < clip.y) { h -= clip.y - dy; sy += clip.y - dy; dy = clip.y; }
    if (dx + w > clip.x + clip.w) w = clip.x + clip.w - dx;
    if (dy + h > clip.y + clip.h) h = clip.y + clip.h - dy;
    if (w <= 0 || h <= 0) return false;
    out.sx = (int)sx; out.sy = (int)sy;
    out.dx = (int)dx; out.dy = (int)dy;
    out.w = (int)w; out.h = (int)h;
    return true;
}

// Blits a clipped block from src onto dst with SDL's lower blit, which
// honours the source's colour key and clips nothing again. A locked surface
// goes to SDL_UpperBlit instead, which refuses it as it always has: classic
// SDL's lower blit would read the released runs of a locked RLE frame.
inline void KOR_BlitBlock(SDL_Surface* src, SDL_Surface* dst, const KOR_Block& b)
{
    SDL_Rect from = { (Sint16)b.sx, (Sint16)b.sy, (Uint16)b.w, (Uint16)b.h };
    SDL_Rect to = { (Sint16)b.dx, (Sint16)b.dy, (Uint16)b.w, (Uint16)b.h };
    if (src->locked || dst->locked) {
        SDL_UpperBlit(src, &from, dst, &to);
        return;
    }
    SDL_LowerBlit(src, &from, dst, &to);
}

// Rows and runs up to this many bytes are copied by KOR_CopyBytes, longer
// ones by memcpy.
#define KOR_COPY_BYTES_INLINE 64

// Copies n bytes, 2 to KOR_COPY_BYTES_INLINE of them, between buffers that
// do not overlap, in place: two (or four) moves of a fixed size, the first
// from the first byte, the last ending at the last byte, overlapping in the
// middle; every load comes before its store. What memcpy does inside,
// without the call and its dispatch, which cost more than the copy for
// rows this short.
template <size_t Size>
inline void KOR_MovePair(Uint8* to, const Uint8* from, size_t n)
{
    Uint8 head[Size], tail[Size];
    memcpy(head, from, Size);
    memcpy(tail, from + n - Size, Size);
    memcpy(to, head, Size);
    memcpy(to + n - Size, tail, Size);
}

inline void KOR_CopyBytes(Uint8* to, const Uint8* from, size_t n)
{
    if (n >= 32) {
        KOR_MovePair<16>(to, from, 32);
        KOR_MovePair<16>(to + n - 32, from + n - 32, 32);
    } else if (n >= 16) {
        KOR_MovePair<16>(to, from, n);
    } else if (n >= 8) {
        KOR_MovePair<8>(to, from, n);
    } else if (n >= 4) {
        KOR_MovePair<4>(to, from, n);
    } else if (n >= 2) {
        KOR_MovePair<2>(to, from, n);
    } else if (n == 1) {
        *to = *from;
    }
}

// Copies n bytes, more than KOR_COPY_BYTES_INLINE and at most twice that,
// in place as KOR_CopyBytes does: rows of 32 pixels of 4 bytes, which
// memcpy's call and dispatch cost a quarter more.
inline void KOR_CopyBytesDouble(Uint8* to, const Uint8* from, size_t n)
{
    KOR_MovePair<16>(to, from, 32);
    KOR_MovePair<16>(to + 32, from + 32, 32);
    KOR_MovePair<16>(to + n - 64, from + n - 64, 32);
    KOR_MovePair<16>(to + n - 32, from + n - 32, 32);
}

// Copies h rows of n bytes (n at least 1), each from from to to, the next
// rows a pitch further on. Which moves copy a row is chosen once for all
// the rows, not per row: a background row or an opaque image's is as long
// as the row before it.
inline void KOR_CopyRows(Uint8* to, int to_pitch, const Uint8* from, int from_pitch, int h, size_t n)
{
    // Each row through copy(to, from), the pointers held locally: a copy
    // could write anywhere, as far as the compiler knows.
    auto rows = [&](auto copy) {
        for (int y = h; y > 0; y--) {
            copy(to, from);
            from += from_pitch;
            to += to_pitch;
        }
    };
    if (n > 2 * KOR_COPY_BYTES_INLINE) {
        rows([n](Uint8* t, const Uint8* f) { memcpy(t, f, n); });
    } else if (n > KOR_COPY_BYTES_INLINE) {
        rows([n](Uint8* t, const Uint8* f) { KOR_CopyBytesDouble(t, f, n); });
    } else if (n >= 32) {
        rows([n](Uint8* t, const Uint8* f) {
            KOR_MovePair<16>(t, f, 32);
            KOR_MovePair<16>(t + n - 32, f + n - 32, 32);
        });
    } else if (n >= 16) {
        rows([n](Uint8* t, const Uint8* f) { KOR_MovePair<16>(t, f, n); });
    } else if (n >= 8) {
        rows([n](Uint8* t, const Uint8* f) { KOR_MovePair<8>(t, f, n); });
    } else if (n >= 4) {
        rows([n](Uint8* t, const Uint8* f) { KOR_MovePair<4>(t, f, n); });
    } else if (n >= 2) {
        rows([n](Uint8* t, const Uint8* f) { KOR_MovePair<2>(t, f, n); });
    } else {
        rows([](Uint8* t, const Uint8* f) { *t = *f; });
    }
}

// Copies a clipped block from src to dst row by row, pixel values as they
// are (no key, no alpha, no conversion): both surfaces must have the same
// bytes per pixel. Locks each surface that needs it. Returns false, having
// copied nothing, when a lock fails.
inline bool KOR_CopyBlock(SDL_Surface* src, SDL_Surface* dst, const KOR_Block& b)
{
    bool lock_src = SDL_MUSTLOCK(src), lock_dst = SDL_MUSTLOCK(dst);
    if (lock_src && SDL_LockSurface(src) < 0) return false;
    if (lock_dst && SDL_LockSurface(dst) < 0) {
        if (lock_src) SDL_UnlockSurface(src);
        return false;
    }
    const int bpp = dst->format->BytesPerPixel, src_pitch = src->pitch, dst_pitch = dst->pitch;
    const Uint8* from = (const Uint8*)src->pixels + (size_t)b.sy * src_pitch + (size_t)b.sx * bpp;
    Uint8* to = (Uint8*)dst->pixels + (size_t)b.dy * dst_pitch + (size_t)b.dx * bpp;
    KOR_CopyRows(to, dst_pitch, from, src_pitch, b.h, (size_t)b.w * bpp);
    if (lock_dst) SDL_UnlockSurface(dst);
    if (lock_src) SDL_UnlockSurface(src);
    return true;
}

#endif
