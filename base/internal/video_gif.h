#ifndef KOR_VIDEO_GIF_H
#define KOR_VIDEO_GIF_H

// The GIF decoder KOR_SurfaceLoad uses, on giflib. Internal: not installed,
// games do not include it.

#include <SDL.h>

#include "internal/video_image_check.h"

// Decodes the first image of a GIF file (its bytes, named file in the
// messages; KOR_ImageCheck has passed them) into an 8-bit surface: its local
// colour map, or the global one (black without either), in all 256 entries,
// so that no index a decoder can produce falls outside the palette; the
// transparent index of the graphic control extension before it as colour
// key. Returns the surface, owned by the caller, or null with the reason in
// SDL_GetError().
SDL_Surface* KOR_DecodeGIF(const KOR_ImageBytes& bytes, const char* file);

#endif
