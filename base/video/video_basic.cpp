#include "video_basic.h"

#include <utility>

#include "engine/engine_log.h"
#include "internal/engine_record.h"
#include "internal/video_blit.h"
#include "internal/video_blend.h"
#include "internal/video_runs.h"
#include "internal/video_draw.h"
#include "internal/video_image_check.h"

// Whether SDL's blit of src onto dst copies the pixel values as they are:
// no colour key, no alpha blending (per pixel or per surface), the same
// pixel format, and 2 to 4 bytes a pixel (no palette to map). Such a block
// is copied row by row here, where SDL2's blit (under sdl12-compat) spends
// more on setting up each blit than a small image's rows cost.
static bool plain_copy(const SDL_Surface* src, const SDL_Surface* dst)
{
    const SDL_PixelFormat* fs = src->format;
    const SDL_PixelFormat* fd = dst->format;
    return (src->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) == 0 && fs->BytesPerPixel >= 2 &&
           fs->BytesPerPixel == fd->BytesPerPixel && fs->Rmask == fd->Rmask && fs->Gmask == fd->Gmask &&
           fs->Bmask == fd->Bmask && fs->Amask == fd->Amask && !src->locked && !dst->locked && src != dst;
}

// Clips the w by h block of src at (sx, sy), placed at (dx, dy) on dst,
// against src's bounds and dst's clip rectangle in 64-bit arithmetic, so
// that int positions far outside SDL_Rect's 16-bit range never wrap around
// onto the target. What is left is copied row by row when SDL would copy it
// as it is (plain_copy), else goes to SDL's lower blit, which honours the
// source's colour key and does not clip it again.
static void blit_block(SDL_Surface* dst, SDL_Surface* src, long long dx, long long dy,
                       long long w, long long h, long long sx, long long sy)
{
    if (dst == NULL || src == NULL || w <= 0 || h <= 0) {
        return;
    }
    KOR_Block b;
    if (KOR_ClipBlock(dx, dy, w, h, sx, sy, src->w, src->h, dst->clip_rect, b)) {
        if (plain_copy(src, dst) && KOR_CopyBlock(src, dst, b)) return;
        // An image with alpha blended exactly where it can be (video_alpha.h).
        if (!KOR_BlendBlock(src, dst, b)) KOR_BlitBlock(src, dst, b);
    }
}

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Surface)

int KOR_Surface::LoadIMG(const char* filename)
{
    free();
    surface = KOR_SurfaceLoad(filename);
    if (surface == NULL) {
        KOR_LogError("*KOR_Surface.LoadIMG: ERROR Loading image file: '%s'\n", filename ? filename : "");
        KOR_LogError("*KOR_Surface.LoadIMG: Reason: %s\n", KOR_SurfaceLoadReason());
        return 1;
    }
    KOR_Log("*KOR_Surface.LoadIMG: Loaded image file: '%s'\n", filename);
    return 0;
}

int KOR_Surface::LoadIMG(const std::string& filename)
{
    return LoadIMG(filename.c_str());
}

void KOR_Surface::draw(SDL_Surface* surf)
{
    if (mRuns != NULL && surface == mRunsFor && surface != NULL && surf != NULL) {
        // A converted image with alpha, from its runs.
        KOR_Log("*KOR_Surface.draw: x=%i, y=%i\n", x, y);
        KOR_Block b;
        if (!KOR_ClipBlock(x, y, surface->w, surface->h, 0, 0, surface->w, surface->h, surf->clip_rect, b)) return;
        if (!KOR_DrawRuns(mRuns, surf, b)) ZUL_SurfaceDraw(surf, surface, x, y);
        return;
    }
    KOR_DrawImage(surf, surface, x, y);
}

void KOR_DrawImage(SDL_Surface* target, SDL_Surface* image, int x, int y)
{
    KOR_Log("*KOR_Surface.draw: x=%i, y=%i\n", x, y);
    ZUL_SurfaceDraw(target, image, x, y);  // the one whole-image path
}

void KOR_Surface::tile(SDL_Surface* surf, int x, int y, int w, int h)
{
    if (surface == NULL || surf == NULL || w <= 0 || h <= 0 || surface->w <= 0 || surface->h <= 0) return;
    // The rectangle within the target and its clip rectangle, in int.
    const SDL_Rect& c = surf->clip_rect;
    long long x0 = x > c.x ? x : c.x, y0 = y > c.y ? y : c.y;
    long long x1 = (long long)x + w, y1 = (long long)y + h;
    if (x1 > c.x + c.w) x1 = c.x + c.w;
    if (y1 > c.y + c.h) y1 = c.y + c.h;
    if (x0 >= x1 || y0 >= y1) return;
    SDL_Rect saved = c;
    SDL_Rect area = {(Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0)};
    SDL_SetClipRect(surf, &area);
    // The first copy that reaches the area, on the grid that starts at (x, y).
    const int tw = surface->w, th = surface->h;
    long long sx = x + (x0 - x) / tw * tw, sy = y + (y0 - y) / th * th;
    for (long long ty = sy; ty < y1; ty += th) {
        for (long long tx = sx; tx < x1; tx += tw) ZUL_SurfaceDraw(surf, surface, (int)tx, (int)ty);
    }
    SDL_SetClipRect(surf, &saved);
}

int KOR_Surface::convert()
{
    if (surface == NULL) {
        KOR_LogError("*KOR_Surface.convert: ERROR no image to convert\n");
        return 1;
    }
    SDL_Surface* converted = KOR_SurfaceConvert(surface);
    if (converted == NULL) {
        KOR_LogError("*KOR_Surface.convert: ERROR converting the image to the display format: %s\n", SDL_GetError());
        return 1;
    }
    // An image with alpha keeps its pixels at hand (no RLE) and is marked
    // as converted here, so that every draw blends it exactly, straight from
    // them (video_alpha.h).
    if (converted->flags & SDL_SRCALPHA) {
        SDL_SetAlpha(converted, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
        KOR_MarkBlended(converted);
    }
    free();
    surface = converted;
    if (converted->flags & SDL_SRCALPHA) {
        mRuns = KOR_MakeRuns(converted);  // null (no memory, another display): drawn pixel by pixel
        mRunsFor = converted;
    }
    return 0;
}

void KOR_Surface::free()
{
    if (surface != NULL) {
        SDL_FreeSurface(surface);
        surface = NULL;
    }
    KOR_FreeRuns(mRuns);
    mRuns = NULL;
    mRunsFor = NULL;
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

SDL_Surface* KOR_SurfaceCopy(SDL_Surface* img, int x, int y, int w, int h)
{
    if (img == NULL) {
        SDL_SetError("No image given");
        return NULL;
    }
    if (x < 0 || y < 0 || w < 1 || h < 1 || (long long)x + w > img->w || (long long)y + h > img->h) {
        // Formatted here: SDL 1.2's SDL_SetError keeps only five arguments.
        char why[128];
        snprintf(why, sizeof why, "Block %i,%i,%i,%i lies outside the %ix%i image", x, y, w, h, img->w, img->h);
        SDL_SetError("%s", why);
        return NULL;
    }
    const SDL_PixelFormat* fmt = img->format;
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                             fmt->Bmask, fmt->Amask);
    if (copy == NULL) return NULL;
    if (fmt->palette != NULL && copy->format->palette != NULL) {
        SDL_SetPalette(copy, SDL_LOGPAL | SDL_PHYSPAL, fmt->palette->colors, 0, fmt->palette->ncolors);
    }
    SDL_SetAlpha(copy, img->flags & SDL_SRCALPHA, fmt->alpha);
    if (img->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(copy, SDL_SRCCOLORKEY, fmt->colorkey);
    const KOR_Block block = {x, y, 0, 0, w, h};
    if (!KOR_CopyBlock(img, copy, block)) {
        SDL_FreeSurface(copy);
        return NULL;
    }
    return copy;
}

void KOR_BlendExactly(SDL_Surface* image)
{
    KOR_MarkBlended(image);
}
