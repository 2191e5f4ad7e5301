#ifndef KOR_ENGINE_DISPLAY_H
#define KOR_ENGINE_DISPLAY_H

// The logical display: the game draws on a surface of its own size (for
// example 320x240 at 16 bits), and presenting puts it, scaled with nearest
// neighbour (engine_scale.h), onto the real display: a window of any size,
// the whole desktop, or a handheld's screen. A game opts in through the
// engine's settings (engine_base.h: video_scale, video_scale_mode,
// video_display_w ...; KOR_Engine::initialize then hands back the logical
// surface as `screen`) or opens one itself with KOR_DisplayOpen after
// SDL_Init. There is one logical display at a time, as there is one SDL
// display.
//
// How the picture lies on the display:
// - KOR_SCALE_INTEGER (the default): the largest whole factor that fits,
//   centred, with borders of the border colour around it; when not even 1x
//   fits, as KOR_SCALE_ASPECT;
// - KOR_SCALE_FIXED: the factor `scale`, centred; when it does not fit, as
//   KOR_SCALE_INTEGER (with a Warning line);
// - KOR_SCALE_ASPECT: as large as fits with the game's aspect ratio, any
//   ratio (pixels of unequal widths), centred.
// With KOR_PIXEL_TALL every logical pixel is twice as tall as wide (1x2,
// for 320x480 screens with tall pixels): factors are then s by 2s.
//
// The logical surface has the real display's pixel format, so frames and
// images converted with SDL_DisplayFormat draw onto it by plain copies. The
// game draws only on it; presenting reads it and never changes it. A
// display that scales by itself (a handheld's own scaler; a profile says
// so) is opened at the game's size and handed back as it is: presenting is
// then SDL_Flip.
//
//   KOR_Engine engine;                       // or the settings record below
//   engine.video_res_w = 320; engine.video_res_h = 240; engine.video_bpp = 16;
//   engine.video_scale = 3;                  // a 960x720 window
//   engine.video_resizable = 1;              // which the player may resize
//   engine.initialize(screen);               // screen: 320x240x16
//   for (;;) {
//       SDL_Event e;
//       while (SDL_PollEvent(&e)) {
//           if (KOR_DisplayEvent(&e)) continue;   // resize, Alt+Enter: done
//           ...                                   // mouse positions are logical
//       }
//       draw(screen);
//       KOR_Present(screen);                 // instead of SDL_Flip(screen)
//   }

#include <SDL.h>

#include "engine_scale.h"

// How the picture is fitted onto the display (KOR_DisplaySettings.scale_mode,
// KOR_Engine::video_scale_mode).
#define KOR_SCALE_INTEGER 0   // largest whole factor that fits (default)
#define KOR_SCALE_FIXED 1     // the factor `scale`
#define KOR_SCALE_ASPECT 2    // as large as fits, keeping the aspect ratio

// The shape of a logical pixel (KOR_DisplaySettings.pixel_aspect,
// KOR_Engine::video_pixel_aspect).
#define KOR_PIXEL_SQUARE 0    // 1x1 (default)
#define KOR_PIXEL_TALL 1      // 1x2: twice as tall as wide

// The most pixels the real display and the logical picture may each have
// (2^25: a 7680x4320 display fits). At 32 bits a display costs about 4
// bytes a pixel on classic SDL 1.2 and about 12 on sdl12-compat (its SDL 2
// window and copies), the logical picture 4 more: at this limit some 256
// MiB and 512 MiB, where 16383x16383 took 1.06 GB and 3.1 GB. A size over it
// is refused before SDL sees it, with an ERROR line naming the size and the
// limit: KOR_DisplayOpen gives null, KOR_DisplayResize and
// KOR_DisplayToggleFullscreen 1 (the display stays as it was).
#define KOR_DISPLAY_MAX_PIXELS (1LL << 25)

// What KOR_DisplayOpen opens. Start from all zeros (KOR_DisplaySettings s = {};).
struct KOR_DisplaySettings {
    int logical_w, logical_h;   // the game's own size (1 to 16383 each)
    int bpp;                    // depth of the display and the logical surface: 0 (SDL's choice), 8, 15, 16, 24, 32
    int display_w, display_h;   // the real display's size; 0: logical x scale (x pixel shape) in a
                                // window, the desktop's size in fullscreen
    int scale_mode;             // KOR_SCALE_*
    int scale;                  // KOR_SCALE_FIXED's factor, and the window's when display_w/h are 0 (0: 1)
    int pixel_aspect;           // KOR_PIXEL_*
    Uint32 border;              // border colour 0xRRGGBB
    int resizable;              // 1: a window the player can resize; the picture re-fits
    int fullscreen;             // 1: starts fullscreen (Alt+Enter toggles either way)
    int scales_itself;          // 1: the display scales by itself: opened at the logical size with `flags`
                                // and handed back as the logical surface
    Uint32 flags;               // SDL_SetVideoMode flags for a display that scales by itself
    int no_fullscreen_key;      // 1: Alt+Enter is left to the game (on a handheld it is two buttons)
};

// The open logical display, as KOR_DisplayCurrent shows it. Read only.
struct KOR_Display {
    SDL_Surface* logical;          // what the game draws on (owned here; the display itself when it scales by itself)
    SDL_Surface* display;          // the real display (SDL's)
    KOR_ScaleMap map;              // where the picture lies on the display
    int scale_x, scale_y;          // the map's whole factors, or 0 when it has none
    int fullscreen;                // 1 while fullscreen
    int window_w, window_h;        // the window's size, to return to from fullscreen
    int desktop_w, desktop_h;      // the desktop's size when the display was opened (0: unknown)
    int usable;                    // 0 once the display lost the logical surface's format
    int mouse_x, mouse_y;          // the last mouse position mapped, for relative motion
    KOR_DisplaySettings settings;  // as opened, with the size now in use
};

// Where a picture of the settings' logical size lies on a display of w by h
// pixels, by scale_mode, scale and pixel_aspect (no SDL work, no log).
// Returns 0 and fills map; 1 for sizes below 1.
int KOR_DisplayFit(const KOR_DisplaySettings& settings, int w, int h, KOR_ScaleMap* map);

// The SDL2 settings under which sdl12-compat (SDL 1.2 over SDL2) presents
// fastest, set in the environment before the display opens; on classic SDL
// 1.2 nothing. Each is set only when the player's environment leaves it
// unset, so that a player's own choice wins (docs/performance.md):
//   SDL_RENDER_DRIVER=software         SDL2's software renderer, not OpenGL: a
//                                      whole frame goes to the window as one
//                                      image, not a texture drawn by the GPU
//                                      (or by Mesa's llvmpipe without one)
//   SDL_FRAMEBUFFER_ACCELERATION=0     the window takes that image as it is
//                                      (on X11 a shared-memory image), not
//                                      through a second, OpenGL texture
// KOR_Engine::initialize and KOR_DisplayOpen call it; a game that opens the
// display with SDL_SetVideoMode itself calls it first. Prints nothing; safe
// to repeat.
void KOR_DisplayHints();

// Opens the real display and the logical surface (SDL's video must be
// started), replacing a logical display opened before (its surface is
// freed: the game must not use it again). Logs what it opened
// ("*KOR_Display.open: ..."). Returns the surface the game draws on, or
// null with an ERROR line (settings out of range, or SDL could not open the
// display or make the surface; then no logical display is open).
SDL_Surface* KOR_DisplayOpen(const KOR_DisplaySettings& settings);

// The open logical display, or null.
const KOR_Display* KOR_DisplayCurrent();

// Frees the logical surface and forgets the display (SDL's display stays
// open). Safe to repeat.
void KOR_DisplayClose();

// Presents a whole frame: with screen the logical surface, scales it onto
// the display and calls SDL_Flip on the display; with any other surface
// (no logical display, or one that scales by itself), SDL_Flip(screen).
// Returns 0, or 1 when SDL_Flip fails or screen is null (with an ERROR line).
int KOR_Present(SDL_Surface* screen);

// Presents only the count rectangles of screen: with the logical surface,
// scales each rectangle (clipped to it) and updates only what it covers on
// the display (SDL_UpdateRects); otherwise SDL_UpdateRects(screen, ...).
// KOR_SpritePresent is built on it. Allocates nothing. Returns 0, or 1 with
// an ERROR line for a null screen, a negative count or null rects with a
// positive count.
int KOR_PresentRects(SDL_Surface* screen, int count, const SDL_Rect* rects);

// Gives one event to the logical display; call it for every event taken
// from SDL's queue (KOR_Input::poll does). It returns 1 when it used the
// event up: a window resize (the picture re-fits and is shown again) or
// Alt+Enter (fullscreen toggled; the game should not see that Return). It
// returns 0 otherwise, with mouse positions (motion and buttons) mapped in
// place to logical pixels, held to the picture's edges when the mouse is on
// a border, and relative motion in logical pixels. Without a logical
// display, or with one that scales by itself, it returns 0 and changes
// nothing.
int KOR_DisplayEvent(SDL_Event* event);

// SDL_GetMouseState in logical pixels (x, y may be null); the buttons.
Uint8 KOR_GetMouseState(int* x, int* y);

// A display position in logical pixels, held to the picture. Returns 1 when
// the position lies on the picture, 0 on a border (or without a logical
// display, leaving the position as it is).
int KOR_DisplayToLogical(int x, int y, int* lx, int* ly);

// Re-opens the window at w by h and re-fits the picture onto it, showing it
// again. Returns 0; 1 with a Warning line when SDL cannot open that size
// (the display it had is opened again), or with an ERROR line for a size
// outside 1 to 16383 or without a scaled logical display.
int KOR_DisplayResize(int w, int h);

// Switches between a window and fullscreen (the desktop's size, or
// display_w by display_h when they were given), keeping the logical surface
// and its picture. Returns 0, or 1 with a Warning line when SDL cannot
// switch (the display stays as it was).
int KOR_DisplayToggleFullscreen();

#endif
