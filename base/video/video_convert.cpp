#include "video_convert.h"

#include "internal/video_blit.h"

// Copies image's pixels into a new surface of the given format with a
// checked blit: without the image's alpha for the blit (put back
// afterwards), and without its colour key too unless keep_key, in which case
// keyed pixels are not copied and stay zero (transparent in a format with
// alpha). Returns the copy, or null (SDL_GetError() says why).
static SDL_Surface* copy_into(SDL_Surface* image, int depth, Uint32 rmask, Uint32 gmask, Uint32 bmask,
                              Uint32 amask, const SDL_Palette* palette, bool keep_key)
{
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, depth, rmask, gmask, bmask, amask);
    if (out == NULL) return NULL;
    if (palette != NULL && out->format->palette != NULL) {
        SDL_SetColors(out, palette->colors, 0, palette->ncolors);
    }
    // Put back as they were, run-length encoding included.
    Uint32 rle = (image->flags & SDL_RLEACCELOK) ? SDL_RLEACCEL : 0;
    Uint32 key_flags = (image->flags & SDL_SRCCOLORKEY) | rle;
    Uint32 key = image->format->colorkey;
    Uint32 alpha_flags = (image->flags & SDL_SRCALPHA) | rle;
    Uint8 alpha = image->format->alpha;
    bool drop_key = !keep_key && (key_flags & SDL_SRCCOLORKEY);
    if (drop_key) SDL_SetColorKey(image, 0, 0);
    if (alpha_flags & SDL_SRCALPHA) SDL_SetAlpha(image, 0, 0);
    int copied = SDL_UpperBlit(image, NULL, out, NULL);
    if (drop_key) SDL_SetColorKey(image, key_flags, key);
    if (alpha_flags & SDL_SRCALPHA) SDL_SetAlpha(image, alpha_flags, alpha);
    if (copied != 0) {
        SDL_FreeSurface(out);
        return NULL;
    }
    return out;
}

// The display, or null after setting SDL's error when image is null or no
// display is open.
static SDL_Surface* display_for(SDL_Surface* image)
{
    SDL_Surface* display = SDL_GetVideoSurface();
    if (image == NULL || display == NULL) {
        SDL_SetError(image == NULL ? "No image given" : "No display is open");
        return NULL;
    }
    return display;
}

SDL_Surface* KOR_DisplayFormat(SDL_Surface* image)
{
    SDL_Surface* display = display_for(image);
    if (display == NULL) return NULL;
    const SDL_PixelFormat* f = display->format;
    SDL_Surface* out = copy_into(image, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0, f->palette, false);
    if (out != NULL && (image->flags & SDL_SRCCOLORKEY)) {
        Uint8 r, g, b;
        SDL_GetRGB(image->format->colorkey, image->format, &r, &g, &b);
        SDL_SetColorKey(out, SDL_SRCCOLORKEY, SDL_MapRGB(out->format, r, g, b));
    }
    return out;
}

SDL_Surface* KOR_DisplayFormatAlpha(SDL_Surface* image)
{
    SDL_Surface* display = display_for(image);
    if (display == NULL) return NULL;
    // 32 bits with alpha in the top byte; red and blue in the display's
    // order where it keeps red in the low bits, so that the blend onto the
    // display needs no swap.
    const SDL_PixelFormat* f = display->format;
    Uint32 rmask = 0x00ff0000, bmask = 0x000000ff;
    bool low_red = (f->BytesPerPixel == 2 && f->Rmask == 0x1f && (f->Bmask == 0xf800 || f->Bmask == 0x7c00)) ||
                   ((f->BytesPerPixel == 3 || f->BytesPerPixel == 4) && f->Rmask == 0xff && f->Bmask == 0xff0000);
    if (low_red) {
        rmask = 0x000000ff;
        bmask = 0x00ff0000;
    }
    SDL_Surface* out = copy_into(image, 32, rmask, 0x0000ff00, bmask, 0xff000000, NULL, true);
    if (out != NULL) SDL_SetAlpha(out, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
    return out;
}

SDL_Surface* KOR_SurfaceConvert(SDL_Surface* img)
{
    if (img == NULL) {
        SDL_SetError("No image given");
        return NULL;
    }
    if (KOR_SurfaceHasAlpha(img)) {
        SDL_Surface* converted = KOR_DisplayFormatAlpha(img);
        if (converted != NULL) SDL_SetAlpha(converted, SDL_SRCALPHA | SDL_RLEACCEL, SDL_ALPHA_OPAQUE);
        return converted;
    }
    // The colour key is read in the image's format and set again on the
    // converted copy with RLE acceleration, so keyed images blit from
    // run-length encoded spans.
    bool keyed = (img->flags & SDL_SRCCOLORKEY) != 0;
    Uint8 r = 0, g = 0, b = 0;
    if (keyed) SDL_GetRGB(img->format->colorkey, img->format, &r, &g, &b);
    SDL_Surface* converted = KOR_DisplayFormat(img);
    if (converted != NULL && keyed) {
        SDL_SetColorKey(converted, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(converted->format, r, g, b));
    }
    return converted;
}

// Locks s for reading its pixels when SDL says it must be; false when the
// lock fails. unlock() undoes what lock() did.
static bool lock(SDL_Surface* s)
{
    return !SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0;
}

static void unlock(SDL_Surface* s)
{
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

int KOR_SurfaceHasAlpha(SDL_Surface* img)
{
    if (img == NULL || img->format->Amask == 0 || !lock(img)) return 0;
    const Uint32 amask = img->format->Amask;
    const int bpp = img->format->BytesPerPixel;
    int found = 0;
    for (int y = 0; y < img->h && !found; y++) {
        const Uint8* p = (const Uint8*)img->pixels + (size_t)y * img->pitch;
        for (int x = 0; x < img->w; x++, p += bpp) {
            if ((KOR_PixelValue(p, bpp) & amask) != amask) {
                found = 1;
                break;
            }
        }
    }
    unlock(img);
    return found;
}
