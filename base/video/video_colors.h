#ifndef KOR_VIDEO_COLORS_H
#define KOR_VIDEO_COLORS_H

#include <SDL.h>

// A fixed palette of nine named colours, usable as soon as it exists, so a
// game names a colour instead of writing out its components. The colours
// are plain SDL_Color values (red, green, blue, and a fourth byte of 0):
// give them to a font, or map them to a pixel value for a surface.
//
//   KOR_Colors colors;
//   font.color = colors.white;
//   Uint32 sky = SDL_MapRGB(screen->format, colors.lightblue.r,
//                           colors.lightblue.g, colors.lightblue.b);
//   SDL_FillRect(screen, NULL, sky);
class KOR_Colors {
public:
    SDL_Color black;       //   0,   0,   0
    SDL_Color white;       // 255, 255, 255
    SDL_Color grey;        // 210, 210, 210
    SDL_Color darkgrey;    // 135, 135, 135
    SDL_Color violet;      // 185,   0, 255
    SDL_Color violetblue;  // 165, 115, 255
    SDL_Color yellow;      // 255, 255,   0
    SDL_Color darkyellow;  // 217, 207,  44
    SDL_Color lightblue;   // 155, 255, 255

    // Fills the palette (calls initialize()). No SDL work: needs no engine.
    KOR_Colors();

    // Writes every colour of the palette again, undoing any change a
    // program made to them. The fourth byte of each colour is 0.
    void initialize();
};

#endif
