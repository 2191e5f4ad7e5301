#ifndef KOR_VIDEO_DRAW_H
#define KOR_VIDEO_DRAW_H

// The one whole-image draw of the toolkit, shared by KOR_Surface::draw and
// the font's text draws. Internal: not installed, games do not include it.

#include <SDL.h>

// Logs the position as KOR_Surface::draw does ("*KOR_Surface.draw: x=..,
// y=..") and blits the whole of image onto target with its top-left corner
// at (x, y), clipped to target (ZUL_SurfaceDraw). A null image or target
// draws nothing, but the line is still logged. Borrows both surfaces.
void KOR_DrawImage(SDL_Surface* target, SDL_Surface* image, int x, int y);

#endif
