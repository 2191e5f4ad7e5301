#ifndef KOR_VIDEO_BASIC_H
#define KOR_VIDEO_BASIC_H

#include <SDL.h>

// A positioned image: loads an image file, draws it at (x, y) onto a target
// and releases it. The record owns its image between a successful LoadIMG
// and free(); it has no destructor that releases it, so the owner calls
// free(). A new record is at (0, 0) with no image.
//
//   KOR_Surface logo;
//   if (logo.LoadIMG("images/logo.png") == 0) {
//       logo.draw(screen);
//       logo.free();
//   }
class KOR_Surface {
public:
    int x;                 // left edge on the target
    int y;                 // top edge on the target
    SDL_Surface* surface;  // the image in the file's own format, or null

    KOR_Surface();

    // Loads an image file in any format SDL_image reads, keeping its pixel
    // format, and logs the result. Returns 0, or 1 when the file cannot be
    // loaded (surface is then null). An image the record held before is
    // released first.
    int LoadIMG(const char* filename);

    // Logs the position and blits the whole image onto surf with its
    // top-left corner at (x, y), clipped to surf. Draws nothing when the
    // record has no image or surf is null.
    void draw(SDL_Surface* surf);

    // Releases the image and leaves surface null; safe to call again.
    void free();
};

// Loads an image file without logging. Returns null on failure; the caller
// owns the result and releases it with SDL_FreeSurface.
SDL_Surface* KOR_SurfaceLoad(const char* file);

// Blits the whole of img onto screen with its top-left corner at (x, y),
// clipped to screen. Positions of any int value are handled: an image
// placed far off the target stays off it. Null surfaces draw nothing.
void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y);

// Blits the w by h rectangle of img whose top-left corner is (x2, y2) onto
// screen at (x, y). Sizes of 0 or less draw nothing.
void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y,
                     int w, int h, int x2, int y2);

#endif
