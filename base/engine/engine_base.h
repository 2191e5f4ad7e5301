#ifndef KOR_ENGINE_BASE_H
#define KOR_ENGINE_BASE_H

#include <string>

#include <SDL.h>

// Machine targets for KOR_Engine::machine_target.
#define KOR_MACHINE_GENERIC 0  // desktop PC, display of the configured size
#define KOR_MACHINE_GP2X 2     // GP2X handheld, 320x240 hardware display

// Directory of the handheld's menu program, started by finalize() on the
// GP2X. The build may override it (CMake cache variable KOR_GP2X_MENU_DIR).
#ifndef KOR_GP2X_MENU_DIR
#define KOR_GP2X_MENU_DIR "/usr/gp2x"
#endif
#define KOR_GP2X_MENU_PROGRAM KOR_GP2X_MENU_DIR "/gp2xmenu"

// The engine: the settings SDL, SDL_mixer, the display and SDL_ttf are
// started with, for one machine target. A program keeps one engine, writes
// its public settings, calls initialize() once before loading or drawing
// anything and finalize() once after its last screen.
//
//   KOR_Engine engine;
//   SDL_Surface* screen = NULL;
//   engine.machine_target = KOR_MACHINE_GENERIC;
//   engine.video_res_w = 800; engine.video_res_h = 600; engine.video_bpp = 32;
//   engine.audio_frequency = 44100; engine.audio_buffer = 2048;
//   engine.audio_mode = AUDIO_S16LSB;
//   engine.initialize(screen);   // screen is the display, or null
//   ...
//   engine.finalize();
class KOR_Engine {
public:
    int video_res_h;          // display height (generic target only)
    int video_res_w;          // display width (generic target only)
    int video_bpp;            // bits per pixel of the display (both targets)
    int input_joy_enabled;    // 1 opens the first joystick on the generic target
    SDL_Joystick* joystick;   // joystick opened by initialize(), or null
    int input_show_cursor;    // kept for games; the toolkit does not read it
    int audio_frequency;      // mixer sample rate in Hz
    int audio_buffer;         // mixer chunk size in samples (generic target only)
    int audio_mode;           // SDL audio format; only the low 16 bits are used
    int machine_target;       // KOR_MACHINE_GENERIC or KOR_MACHINE_GP2X

    // All settings start at 0 and the joystick at null. No SDL work.
    KOR_Engine();
    ~KOR_Engine();

    // Prints the banner, starts SDL, the mixer, the display and SDL_ttf for
    // machine_target and stores the display surface into surf (null when the
    // display could not be created; untouched for an unknown target).
    // Ends the process with status 1 when SDL cannot start and 2 when
    // SDL_ttf cannot start. A mixer failure only logs a warning.
    void initialize(SDL_Surface*& surf);

    // Ends the toolkit's work. On the generic target it only logs; on the
    // GP2X it changes to the menu directory and replaces the process with
    // the menu program, and returns only when that program cannot start.
    // No library is shut down.
    void finalize();

private:
    std::string version;      // toolkit version, set by initialize()
};

#endif
