#ifndef KOR_VIDEO_ALPHA_H
#define KOR_VIDEO_ALPHA_H

// How images and frames with per-pixel alpha are drawn, and the one setting
// that goes with it.
//
// A frame with alpha (video_sprites.h) is drawn from runs made when its set
// is loaded, and an image with alpha that KOR_Surface::convert made for the
// display (video_basic.h; drawn by KOR_Surface::draw or ZUL_SurfaceDraw) is
// drawn pixel by pixel, both onto a display of 15, 16 or 32 bits a pixel:
// - a pixel of alpha 0 leaves the target as it is;
// - a pixel of alpha 255 puts the colour the image would have if it were
//   opaque (converted for the display as SDL converts opaque images: at 16
//   bits each channel cut to its 5 or 6 bits);
// - a pixel of alpha a from 1 to 254 puts the exact blend of its colour s
//   over the colour d the target pixel stands for, per channel
//   d + (s - d) * a / 255 rounded to the nearest integer; on a 32-bit
//   display that is the pixel, on a 15- or 16-bit display the nearest colour
//   the display can show (of the 5- or 6-bit values, the one whose colour,
//   as SDL reads it back, lies closest);
// - on a display with fewer than 8 bits in a channel (15 and 16 bits), a
//   pixel whose alpha is below the faintness threshold is not drawn at all:
//   no colour of such a display can show its tint, and rounding would move
//   the target a whole step, so that faint "transparent" pixels that paint
//   programs leave around a figure would show as a box.
//
// Where this differs from SDL's own blends: SDL 1.2 cuts alpha to 5 bits at
// 16 bits and divides by 256 instead of 255, sdl12-compat (SDL2's blitters)
// also rounds down, so SDL's results may lie one or more steps away from the
// exact blend, and SDL draws faint pixels at 16 bits. Here the results are
// exact at 32 bits, the nearest colour at 16 bits, and faint pixels are
// skipped at 16 bits. Other displays (8 or 24 bits), targets of another
// format than the display, images not converted (as loaded, text from
// SDL_ttf) and images in other formats are drawn by SDL as before.
//
//   KOR_SetAlphaThreshold(0);   // draw even the faintest pixels at 16 bits

// The faintness threshold at start-up: pixels of alpha 1 to 15 are not
// drawn on 15- and 16-bit displays.
#define KOR_ALPHA_THRESHOLD_DEFAULT 16

// Sets the faintness threshold for every later draw: pixels whose alpha is
// below it are not drawn on 15- and 16-bit displays (0 draws them all;
// at most 255, so that opaque pixels are always drawn). Returns 0, or 1 when
// alpha lies outside 0 to 255 (an ERROR line says so and the threshold stays).
int KOR_SetAlphaThreshold(int alpha);

// The faintness threshold in force.
int KOR_GetAlphaThreshold();

#endif
