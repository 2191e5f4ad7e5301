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

// The value of the pixel at p of a surface with bpp bytes per pixel, as SDL
// stores it (a 3-byte pixel in the machine's byte order).
inline Uint32 KOR_PixelValue(const Uint8* p, int bpp)
{
    switch (bpp) {
    case 1: return *p;
    case 2: return *(const Uint16*)p;
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) return ((Uint32)p[0] << 16) | ((Uint32)p[1] << 8) | p[2];
        return ((Uint32)p[2] << 16) | ((Uint32)p[1] << 8) | p[0];
    default: return *(const Uint32*)p;
    }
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
    // Everything the loop reads is held locally: memcpy could write
    // anywhere, as far as the compiler knows, and the fields of the
    // surfaces would be read again for every row.
    const int bpp = dst->format->BytesPerPixel, src_pitch = src->pitch, dst_pitch = dst->pitch;
    const size_t row = (size_t)b.w * bpp;
    const Uint8* from = (const Uint8*)src->pixels + (size_t)b.sy * src_pitch + (size_t)b.sx * bpp;
    Uint8* to = (Uint8*)dst->pixels + (size_t)b.dy * dst_pitch + (size_t)b.dx * bpp;
    if (row <= KOR_COPY_BYTES_INLINE) {
        for (int y = b.h; y > 0; y--) {
            KOR_CopyBytes(to, from, row);
            from += src_pitch;
            to += dst_pitch;
        }
    } else if (row <= 2 * KOR_COPY_BYTES_INLINE) {
        for (int y = b.h; y > 0; y--) {
            KOR_CopyBytesDouble(to, from, row);
            from += src_pitch;
            to += dst_pitch;
        }
    } else {
        for (int y = b.h; y > 0; y--) {
            memcpy(to, from, row);
            from += src_pitch;
            to += dst_pitch;
        }
    }
    if (lock_dst) SDL_UnlockSurface(dst);
    if (lock_src) SDL_UnlockSurface(src);
    return true;
}

// A frame's pixels, row by row, as runs made once when the frame is loaded,
// which the draw copies or blends without looking at the pixels it skips.
// - A colour-keyed frame: its pixels that are not the key, copied as they
//   are; drawn onto a target of the frame's own pixel format it puts there
//   exactly what SDL's colour-key blit puts there.
// - A frame with per-pixel alpha (32 bits, 8 bits a channel, as the
//   frame-set loader converts it): its opaque pixels in the display's
//   format, copied; its translucent pixels blended exactly onto the target
//   (video_alpha.h says how, and where that differs from SDL); its
//   transparent pixels left out.
// Opaque runs of a few pixels are copied in place, long ones with memcpy;
// which of the two (or both, by length) is chosen per frame from its runs.
struct KOR_FrameRuns;

// Encodes a frame: a colour-keyed frame of 2 or 3 bytes per pixel, or of 4
// where SDL's own RLE blit is slower (sdl12-compat), without per-pixel
// alpha; or a frame with per-pixel alpha (SDL_SRCALPHA, 8-bit channels, its
// surface alpha opaque) for the open display, when that has 2 bytes a pixel
// (565, 555) or 4 with 8-bit channels. The frame is locked while it is read.
// Returns null, and the frame is then drawn by SDL, for any other surface,
// display or when memory runs out. Release with KOR_FreeRuns.
KOR_FrameRuns* KOR_MakeRuns(SDL_Surface* frame);

// KOR_MakeRuns with an alpha frame's runs made for a target of format
// target instead of the display's (any 2-byte format of 4- to 8-bit
// channels, or 4-byte of 8-bit channels; null for any other).
KOR_FrameRuns* KOR_MakeRunsFor(SDL_Surface* frame, const SDL_PixelFormat* target);

// The bytes runs hold (their record, rows, runs, pixels and windows), for
// the frame-set budget; 0 for null.
size_t KOR_RunsBytes(const KOR_FrameRuns* runs);

// Releases runs made by KOR_MakeRuns; null is fine.
void KOR_FreeRuns(KOR_FrameRuns* runs);

// Draws the clipped block b of the encoded frame onto dst, when dst has the
// format the runs were made for (a keyed frame's own, an alpha frame's
// display's), and returns true; returns false, drawing nothing, when it has
// another format (then SDL must blit the frame) or a lock of dst fails.
// Allocates nothing and logs nothing.
bool KOR_DrawRuns(const KOR_FrameRuns* runs, SDL_Surface* dst, const KOR_Block& b);

// Lets alpha frames on 2-byte displays be drawn with AVX2 (on 1, the
// default), where the processor has it, or only with the 16-byte vectors
// every x86-64 processor has (0), as the tests draw them both ways. The
// pixels drawn are the same.
void KOR_BlendAllowAVX2(int on);

// Marks an image with alpha that KOR_Surface::convert made as one that
// KOR_BlendBlock draws (in the surface's field SDL keeps unused for binary
// compatibility), so that images SDL_ttf renders and images as loaded keep
// going through SDL's blend as they always have.
void KOR_MarkBlended(SDL_Surface* image);

// Draws the clipped block b of an image with per-pixel alpha onto dst with
// the exact blend of video_alpha.h, pixel by pixel, and returns true, when
// the image is marked by KOR_MarkBlended and has SDL_SRCALPHA, 8-bit
// channels and its pixels at hand (not RLE-accelerated, not locked) and dst (not locked) has 2 bytes a pixel
// (565, 555) or 4 with 8-bit channels; returns false, drawing nothing,
// otherwise (then SDL must blit it) or when a lock of dst fails.
// Allocates nothing and logs nothing.
bool KOR_BlendBlock(SDL_Surface* src, SDL_Surface* dst, const KOR_Block& b);

#endif
