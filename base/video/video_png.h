#ifndef KOR_VIDEO_PNG_H
#define KOR_VIDEO_PNG_H

#include <string>

#include <SDL.h>

// Saves a surface as a PNG file (written with libpng): the display for a
// screenshot, or any image. Every pixel is read through the surface's own
// format (8, 15, 16, 24 or 32 bits, palette included), so the file holds the
// colours SDL shows. A surface with an alpha channel (Amask) is written as
// 8-bit RGBA, any other as 8-bit RGB; a colour key is not written as
// transparency. The surface is locked while it is read when it needs it.
// Returns 0 and logs "*KOR_SavePNG: Saved image file: '<path>'", or 1 with
// an ERROR line that gives the reason (null surface or path, a file that
// cannot be written); a regular file that could not be written whole is
// removed.
//
//   if (KOR_SavePNG(screen, "shot.png") != 0) { /* the log says why */ }
int KOR_SavePNG(SDL_Surface* surface, const char* path);

// The same with the path as a string.
int KOR_SavePNG(SDL_Surface* surface, const std::string& path);

#endif
