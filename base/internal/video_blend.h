#ifndef KOR_INTERNAL_VIDEO_BLEND_H
#define KOR_INTERNAL_VIDEO_BLEND_H

// The exact blend of video_alpha.h: the target formats it writes, one pixel
// blended at a time, and the whole-image draw of images with alpha that
// KOR_Surface::convert made (KOR_BlendBlock). The frames' runs
// (video_runs.h) and their window draws (video_simd.h) blend with the same
// formats and give the same pixels. Internal: not installed, games do not
// include it.

#include <SDL.h>

#include "internal/video_blit.h"

// A target format the exact blend writes: 2 bytes a pixel with channels of
// 4 to 8 bits (565, 555), or 4 bytes with channels of 8 bits, no palette and
// no alpha. For 2-byte formats, per channel, the 8-bit colour each channel
// value stands for (as SDL reads it back: the value's bits repeated) and,
// for each 8-bit colour, the nearest channel value, shifted into place.
struct KOR_BlendFormat {
    int bpp;
    Uint32 rmask, gmask, bmask;
    int rshift, gshift, bshift;
    int rloss, gloss, bloss;   // 8 less each channel's bits
    // The nearest channel value to an 8-bit colour c is (c * (2^bits - 1) +
    // round) >> 8 for every c, with these (found when the record is made;
    // 131 for 5 bits, 129 for 6); the tables give the same.
    int rround, ground, bround;
    Uint8 rdec[256], gdec[256], bdec[256];
    Uint16 renc[256], genc[256], benc[256];
};

// The format record for f, made once per format in static storage, or null
// for a format the blend does not write. A game has one display (two when
// it changes depth), so sixteen slots are plenty; a format beyond them gets
// none, and its frames are drawn by SDL. No draw ever allocates.
const KOR_BlendFormat* KOR_BlendFormatOf(const SDL_PixelFormat* f);

// Whether a 4-byte format with alpha has 8-bit channels.
bool KOR_Rgba8888(const SDL_PixelFormat* f);

// A translucent pixel made ready for the blend: each channel's s * a + 128
// and 255 - a, so that a channel over d is (t + (t >> 8)) >> 8 with
// t = s * a + 128 + d * (255 - a): d + (s - d) * a / 255 rounded to nearest
// (exact for every t up to 65535, and no result lies halfway, 255 being odd).
struct KOR_Tint {
    Uint16 r, g, b, inv;
};

static inline int KOR_BlendChannel(int pre, int d, int inv)
{
    int t = pre + d * inv;
    return (t + (t >> 8)) >> 8;
}

static inline KOR_Tint KOR_MakeTint(int r, int g, int b, int a)
{
    return {(Uint16)(r * a + 128), (Uint16)(g * a + 128), (Uint16)(b * a + 128), (Uint16)(255 - a)};
}

// Blends one translucent pixel over the target pixel at p.
static inline void KOR_Blend16(const KOR_BlendFormat& f, Uint16* p, const KOR_Tint& t)
{
    const Uint32 d = *p;
    const int r = KOR_BlendChannel(t.r, f.rdec[(d & f.rmask) >> f.rshift], t.inv);
    const int g = KOR_BlendChannel(t.g, f.gdec[(d & f.gmask) >> f.gshift], t.inv);
    const int b = KOR_BlendChannel(t.b, f.bdec[(d & f.bmask) >> f.bshift], t.inv);
    *p = (Uint16)(f.renc[r] | f.genc[g] | f.benc[b]);
}

static inline void KOR_Blend32(const KOR_BlendFormat& f, Uint32* p, const KOR_Tint& t)
{
    const Uint32 d = *p;
    const Uint32 r = (Uint32)KOR_BlendChannel(t.r, (d >> f.rshift) & 0xFF, t.inv);
    const Uint32 g = (Uint32)KOR_BlendChannel(t.g, (d >> f.gshift) & 0xFF, t.inv);
    const Uint32 b = (Uint32)KOR_BlendChannel(t.b, (d >> f.bshift) & 0xFF, t.inv);
    *p = (r << f.rshift) | (g << f.gshift) | (b << f.bshift);
}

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
