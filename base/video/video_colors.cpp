#include "video_colors.h"

static SDL_Color rgb(Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Color c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.unused = 0;
    return c;
}

KOR_Colors::KOR_Colors()
{
    initialize();
}

void KOR_Colors::initialize()
{
    black = rgb(0, 0, 0);
    white = rgb(255, 255, 255);
    grey = rgb(210, 210, 210);
    darkgrey = rgb(135, 135, 135);
    violet = rgb(185, 0, 255);
    violetblue = rgb(165, 115, 255);
    yellow = rgb(255, 255, 0);
    darkyellow = rgb(217, 207, 44);
    lightblue = rgb(155, 255, 255);
}
