#include "video_basic.h"

#include <cstdio>

#include <SDL_image.h>

// Clips the w by h block of src at (sx, sy), placed at (dx, dy) on dst,
// against both surfaces in 64-bit arithmetic, so that int positions far
// outside SDL_Rect's 16-bit range never wrap around onto the target. What
// is left fits SDL_Rect and goes to SDL's own blit, which clips again to
// dst's clip rectangle and honours the source's colour key.
static void blit_block(SDL_Surface* dst, SDL_Surface* src, long long dx, long long dy,
                       long long w, long long h, long long sx, long long sy)
{
    if (dst == NULL || src == NULL || w <= 0 || h <= 0) {
        return;
    }
    if (w > 65535) w = 65535;
    if (h > 65535) h = 65535;

    // Source bounds.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (sx + w > src->w) w = src->w - sx;
    if (sy + h > src->h) h = src->h - sy;

    // Target bounds.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    if (dx + w > dst->w) w = dst->w - dx;
    if (dy + h > dst->h) h = dst->h - dy;

    if (w <= 0 || h <= 0) {
        return;
    }
    SDL_Rect from = { (Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h };
    SDL_Rect to = { (Sint16)dx, (Sint16)dy, 0, 0 };
    SDL_UpperBlit(src, &from, dst, &to);
}

KOR_Surface::KOR_Surface() : x(0), y(0), surface(NULL)
{
}

int KOR_Surface::LoadIMG(const char* filename)
{
    free();
    surface = (filename != NULL) ? IMG_Load(filename) : NULL;
    if (surface == NULL) {
        printf("*KOR_Surface.LoadIMG: ERROR Loading image file: '%s'\n", filename ? filename : "");
        return 1;
    }
    printf("*KOR_Surface.LoadIMG: Loaded image file: '%s'\n", filename);
    return 0;
}

void KOR_Surface::draw(SDL_Surface* surf)
{
    printf("*KOR_Surface.draw: x=%i, y=%i\n", x, y);
    if (surface != NULL) {
        blit_block(surf, surface, x, y, surface->w, surface->h, 0, 0);
    }
}

void KOR_Surface::free()
{
    if (surface != NULL) {
        SDL_FreeSurface(surface);
        surface = NULL;
    }
}

SDL_Surface* KOR_SurfaceLoad(const char* file)
{
    return (file != NULL) ? IMG_Load(file) : NULL;
}

void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y)
{
    if (img != NULL) {
        blit_block(screen, img, x, y, img->w, img->h, 0, 0);
    }
}

void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y,
                     int w, int h, int x2, int y2)
{
    blit_block(screen, img, x, y, w, h, x2, y2);
}
