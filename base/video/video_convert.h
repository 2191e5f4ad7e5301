#ifndef KOR_VIDEO_CONVERT_H
#define KOR_VIDEO_CONVERT_H

#include <SDL.h>

// Conversion of images to the display's pixel format, so that they blit at
// display speed: KOR_SurfaceConvert picks the kind an image needs (what
// KOR_Surface::convert and the frame-set load use); KOR_DisplayFormat and
// KOR_DisplayFormatAlpha are the two kinds, in place of SDL's own two.
//
//   SDL_Surface* art = KOR_SurfaceLoad("images/tiles.png");
//   SDL_Surface* fast = KOR_SurfaceConvert(art);  // null: SDL_GetError() says why
//   SDL_FreeSurface(art);
//   ...
//   SDL_FreeSurface(fast);

// Returns 1 when img has an alpha channel (Amask) in which at least one
// pixel is not fully opaque, else 0 (also for a null img). Such an image is
// drawn blended; the frame-set loader keeps its alpha and sets no colour key.
int KOR_SurfaceHasAlpha(SDL_Surface* img);

// Returns a copy of img in the display's pixel format: with its per-pixel
// alpha (KOR_DisplayFormatAlpha) when KOR_SurfaceHasAlpha(img), else without
// alpha (KOR_DisplayFormat) and with img's colour key, if it has one; both
// fail cleanly when memory runs out (below). Both kinds are
// RLE-accelerated, so lock the result (when SDL_MUSTLOCK says so) before
// reading its pixels. Returns null when the display is not open, img
// is null or there is no memory (SDL_GetError() says why). The caller owns
// the result and releases it with SDL_FreeSurface; img is only read.
SDL_Surface* KOR_SurfaceConvert(SDL_Surface* img);

// A copy of image in the display's pixel format, as SDL_DisplayFormat makes
// it (the colour key carries over; an alpha channel does not), made with a
// new surface and a checked blit instead of SDL's conversion, which
// sdl12-compat does not survive when memory runs out. Returns the copy,
// owned by the caller, or null (SDL_GetError() says why) when image is null,
// no display is open or memory runs out. image is left as it was.
SDL_Surface* KOR_DisplayFormat(SDL_Surface* image);

// A copy of image in a 32-bit format with alpha that blends fast onto the
// display, as SDL_DisplayFormatAlpha makes it (the alpha channel carries
// over; pixels of the colour key become transparent), made the same way and
// for the same reason as KOR_DisplayFormat. The copy has SDL_SRCALPHA set.
// Returns it, owned by the caller, or null as KOR_DisplayFormat does.
SDL_Surface* KOR_DisplayFormatAlpha(SDL_Surface* image);

#endif
