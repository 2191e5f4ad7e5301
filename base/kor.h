#ifndef KOR_H
#define KOR_H

// KOR, a small 2D game toolkit on SDL 1.2: the whole toolkit in one
// include. It pulls in SDL and its companion libraries (SDL_image, SDL_ttf,
// SDL_mixer), the engine (engine/engine_base.h, engine/machine_gp2x.h) and
// the video toolkit (video/video.h).
//
// The parts:
//   KOR_Engine       starts SDL, the mixer, the display and SDL_ttf; ends the run
//   KOR_SetLog       how much the toolkit writes to standard output
//   KOR_Surface      an image loaded from a file, drawn at its position
//   KOR_Colors       a palette of named colours
//   KOR_Font         a TrueType font that draws lines of text
//   KOR_SpriteBase   a frame set: the frames of an animation (a heavy asset)
//   KOR_Sprite       one animated instance of a frame set (light; borrows it)
//   Sprite_Collide   whether two sprites overlap
//
// Conventions: records start empty (zero, null) and do no SDL work in their
// constructors or destructors. Resources are taken by an explicit load or
// init and given back by an explicit free(), which is safe to repeat; the
// record that loaded a resource owns it. Loads return 0 on success and
// report failures on standard output, in lines that start with "*" and the
// class and operation, such as "*KOR_Surface.LoadIMG: ERROR Loading image
// file: 'x.png'". KOR_SetLog(KOR_LOG_ERRORS) keeps only the ERROR and
// Warning lines, KOR_SetLog(KOR_LOG_NONE) silences the toolkit. Nothing throws.
//
// A game's skeleton (initialise; loop: update, draw, flip; shut down):
//
//   #include "kor.h"
//
//   int main()
//   {
//       KOR_Engine engine;
//       SDL_Surface* screen = NULL;
//       engine.video_res_w = 640; engine.video_res_h = 480; engine.video_bpp = 32;
//       engine.audio_frequency = 44100; engine.audio_buffer = 2048;
//       engine.audio_mode = AUDIO_S16LSB;
//       engine.initialize(screen);            // exits when SDL cannot start
//       if (screen == NULL) return 1;         // no display
//
//       KOR_Colors colors;
//       KOR_Font text;
//       text.LoadTTF("fonts/FreeSans.ttf", 24);
//       text.mode = TEXT_BLENDED;
//       text.color = colors.white;
//
//       for (int frame = 0; frame < 300; frame++) {
//           SDL_FillRect(screen, NULL, 0);
//           text.draw("Hello, KOR", screen, 20, 20);
//           SDL_Flip(screen);
//           SDL_Delay(16);
//       }
//       text.free();
//       engine.finalize();
//       return 0;
//   }
//
// Installed, the headers lie in include/kor; build with the CMake package
// (find_package(KOR), target KOR::kor) or with `pkg-config --cflags --libs kor`.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "engine/engine_base.h"
#include "engine/engine_log.h"
#include "engine/machine_gp2x.h"
#include "video/video.h"

#endif
