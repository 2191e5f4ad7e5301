#ifndef KOR_VIDEO_PIXEL_H
#define KOR_VIDEO_PIXEL_H

// Reading pixels as SDL stores them: a pixel's value from its bytes (for a
// loop over rows of a locked surface), or at a position of a surface. The
// value goes to SDL_GetRGB or SDL_GetRGBA with the surface's format.
//
//   Uint8 r, g, b;
//   SDL_GetRGB(KOR_GetPixel(screen, 10, 20), screen->format, &r, &g, &b);

#include <SDL.h>

// The value of the pixel at p of a surface with bpp bytes per pixel (1 to
// 4), as SDL stores it: a 3-byte pixel in the machine's byte order.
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

// The value of the pixel at (x, y) of surface, which is locked while it is
// read when SDL says it must be (an RLE-accelerated frame). Returns 0 for a
// position outside the surface, a null surface or a lock that fails.
Uint32 KOR_GetPixel(SDL_Surface* surface, int x, int y);

#endif
