#ifndef KOR_VIDEO_COLORS_H
#define KOR_VIDEO_COLORS_H

#include <SDL.h>

// A fixed palette of named colours, usable as soon as it exists.
//
//   KOR_Colors colors;
//   font.color = colors.white;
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

    // Fills the palette (calls initialize()).
    KOR_Colors();

    // Writes every colour of the palette again, undoing any change a
    // program made to them. The fourth byte of each colour is 0.
    void initialize();
};

#endif
