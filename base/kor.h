#ifndef KOR_H
#define KOR_H

// KOR, a small 2D game toolkit on SDL 1.2: the whole toolkit in one
// include. It pulls in SDL and its companion libraries (SDL_image, SDL_ttf,
// SDL_mixer) and the toolkit's rooms, each a folder of headers (below
// include/kor when installed) that uses only the rooms before it:
//   engine  start-up, the display and its scaler, input, clock, log, files,
//           handheld profiles (engine/engine_base.h, engine/engine_display.h,
//           engine/engine_scale.h, engine/engine_input.h, engine/engine_clock.h,
//           engine/engine_random.h, engine/engine_log.h, engine/engine_file.h,
//           engine/engine_profile.h,
//           engine/machine_gp2x.h)
//   video   images, text, frame sets and sprites (video/video.h)
//   audio   sounds and music (audio/audio_sound.h)
//   map     levels made in Tiled (map/map_tmx.h, map/map_draw.h, map/map_collide.h)
//   game    the frame loop and its records (game/game_loop.h, game/game_replay.h)
//
// The parts:
//   KOR_Engine       starts SDL, the mixer, the display and SDL_ttf; ends the run
//   KOR_SetLog       how much the toolkit writes to standard output
//   KOR_ReadDataFile reads a data file whole, under a size limit, with the reason it could not
//   KOR_Input        the buttons, by GP2X_BUTTON_* code, from keys or joystick
//   KOR_Clock        paces the game loop to a number of frames a second
//   KOR_Loop         the frame loop: input, present, pace; headless harness, record and replay
//   KOR_Replay       a recorded run: each frame's buttons and time, its seed and options
//   KOR_Random       chances from a seed, the same on every compiler and machine
//   KOR_Sound        a sound effect; KOR_Music a piece of music
//   KOR_Surface      an image loaded from a file, drawn at its position
//   KOR_FillRect     fills a rectangle of a surface, as SDL_FillRect does, a few times faster
//   KOR_Colors       a palette of named colours
//   KOR_Font         a TrueType font that measures and draws lines of text
//   KOR_SpriteBase   a frame set: the frames of an animation (a heavy asset)
//   KOR_Sprite       one animated instance of a frame set (light; borrows it)
//   Sprite_Collide   whether two sprites overlap (with an inset: their boxes less a margin)
//   KOR_Rect         an int rectangle: move, inflate, clamp, overlaps, contains, unite
//   KOR_SpritePresent  presents only what sprites changed (single-buffered display)
//   KOR_Present      presents a frame: the game's own size scaled onto any display
//   KOR_Profile      the Dingux and Miyoo handhelds' displays and keys (KOR_PROFILE)
//   KOR_Map          a level made in Tiled (TMX): tilesets, layers, objects, collision
//   KOR_Camera       follows a sprite over a map with a dead zone, stops at its edges
//   KOR_MapCollision a map's painted collision: solid rectangles, moves that slide along walls
//
// Conventions: records start empty (zero, null) and do no SDL work in their
// constructors or destructors. Resources are taken by an explicit load or
// init and given back by an explicit free(), which is safe to repeat; the
// record that loaded a resource owns it; such records cannot be copied, only
// moved (the source is left empty). Loads return 0 on success and 1 on
// failure (a frame set's init -1). Nothing throws.
//
// What the toolkit writes, all of it to standard output:
// - most lines start with "*", the class and the operation, and say what was
//   loaded or drawn or what failed: "*KOR_Surface.LoadIMG: Loaded image
//   file: 'x.png'", "*KOR_Surface.LoadIMG: ERROR Loading image file:
//   'x.png'", "*KOR_Engine.initialize: Warning: ...";
// - a frame set's load lists its frames in lines that start with a tab:
//   "\tframe 0: sprites/ball/ball0.png", or "\tframe 2: ERROR ..." for a
//   frame that failed;
// - a failed load of an image, a frame file or a font is followed by a line
//   that says why: "*KOR_Surface.LoadIMG: Reason: No such file or
//   directory", "\tframe 2: Reason: ..." (sounds and music say why in their
//   ERROR line);
// - a frame set whose info file cannot be opened says "ERROR opening file
//   <path>" without the "*" prefix, followed by an empty line;
// - KOR_Engine.initialize writes a banner: an empty line, three lines naming
//   the toolkit, its version, authors and licence, and an empty line.
// KOR_SetLog(KOR_LOG_ERRORS) keeps only the lines that report an ERROR or a
// Warning (and their reasons), KOR_SetLog(KOR_LOG_NONE) silences the
// toolkit (engine/engine_log.h). A game's frame loop (KOR_Loop made with the
// program's arguments) sets KOR_LOG_ERRORS from its first frame on unless
// the game runs with --verbose.
//
// A game's skeleton (open the display; loop: input, update, draw; end),
// the same source for the PC and the GP2X; the frame loop reads the input,
// shows each frame, keeps the pace and gives every game its harness
// (--frames, --screenshot, --record, --replay ...: game/game_loop.h).
// docs/game-loop.md shows the same game with the settings one by one and a
// loop of SDL_Flip and SDL_Delay.
//
//   #include "kor.h"
//
//   const int WIDTH = 640, HEIGHT = 480;
//   const int SPEED = 2;                        // pixels a frame
//
//   int main(int argc, char* argv[])
//   {
//       KOR_Engine engine;
//       KOR_Loop game(argc, argv, engine);      // 60 frames a second; Escape quits
//       SDL_Surface* screen = engine.open(WIDTH, HEIGHT, 32);
//
//       KOR_Font text;
//       text.LoadTTF(KOR_FONT_DEFAULT, 24, KOR_Colors().white);
//       KOR_SpriteBase frames;
//       frames.initNumbered("sprites/hero%d.png", 0, 4, 120);  // hero0.png .. hero3.png
//       KOR_Sprite hero;
//       hero.init(&frames, screen, 20, 200);
//
//       while (game.frame()) {
//           if (game.input.held(GP2X_BUTTON_LEFT)) hero.xadd(-SPEED);
//           if (game.input.held(GP2X_BUTTON_RIGHT)) hero.xadd(SPEED);
//           hero.set(hero.rect().clamp(KOR_Rect(screen)));  // stays on the screen
//           KOR_FillRect(screen, NULL, 0);
//           hero.draw();
//           text.draw("Hello, KOR", screen, 20, 20);
//       }
//       hero.free();
//       frames.free();
//       text.free();
//       return game.end();                      // finalize; the status for main
//   }
//
// Installed, the headers lie in include/kor; build with the CMake package
// (find_package(KOR), target KOR::kor) or with `pkg-config --cflags --libs kor`.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "engine/engine_base.h"
#include "engine/engine_clock.h"
#include "engine/engine_display.h"
#include "engine/engine_file.h"
#include "engine/engine_input.h"
#include "engine/engine_log.h"
#include "engine/engine_profile.h"
#include "engine/engine_scale.h"
#include "engine/engine_random.h"
#include "engine/machine_gp2x.h"
#include "video/video.h"
#include "audio/audio_sound.h"
#include "map/map_collide.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "game/game_loop.h"
#include "game/game_replay.h"

#endif
