#include "video_pixel.h"

Uint32 KOR_GetPixel(SDL_Surface* surface, int x, int y)
{
    if (surface == NULL || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
    const bool lock = SDL_MUSTLOCK(surface);
    if (lock && SDL_LockSurface(surface) < 0) return 0;
    const int bpp = surface->format->BytesPerPixel;
    const Uint32 v =
        KOR_PixelValue((const Uint8*)surface->pixels + (size_t)y * surface->pitch + (size_t)x * bpp, bpp);
    if (lock) SDL_UnlockSurface(surface);
    return v;
}
