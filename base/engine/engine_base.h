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

// The audio settings open() gives a game that leaves them 0 (Hz, samples),
// and the most mixing channels audio_mix_channels may ask for.
#define KOR_AUDIO_FREQUENCY 22050
#define KOR_AUDIO_BUFFER 1024
#define KOR_MIX_CHANNELS_MAX 256

// The engine: the settings SDL, SDL_mixer, the display and SDL_ttf are
// started with, for one machine target. A program keeps one engine, writes
// its public settings (there are no setters), calls initialize() once
// before loading or drawing anything and finalize() once after its last
// screen. Everything else in the toolkit assumes initialize() has run.
//
// Ownership: SDL owns the display surface that initialize() hands back; the
// program must not free it. No library is shut down by the engine (only the
// audio device is closed at process exit): the process's end releases them.
//
//   KOR_Engine engine;
//   SDL_Surface* screen = NULL;
//   engine.machine_target = KOR_MACHINE_GENERIC;
//   engine.video_res_w = 800; engine.video_res_h = 600; engine.video_bpp = 32;
//   engine.audio_frequency = 44100; engine.audio_buffer = 2048;
//   engine.audio_mode = AUDIO_S16LSB;
//   engine.initialize(screen);   // exits with 1 (SDL) or 2 (SDL_ttf) on failure
//   if (screen == NULL) { /* no display: the log says why */ }
//   ...                          // load, draw, SDL_Flip(screen)
//   engine.finalize();           // on the GP2X: does not return
class KOR_Engine {
public:
    int video_res_h;          // display height (generic target only)
    int video_res_w;          // display width (generic target only)
    int video_bpp;            // bits per pixel of the display (both targets)
    int input_joy_enabled;    // 1 opens the first joystick on the generic target
    SDL_Joystick* joystick;   // joystick opened by initialize(), or null; the engine never closes it
    int input_show_cursor;    // kept for games; the toolkit does not read it
    int audio_frequency;      // mixer sample rate in Hz
    int audio_buffer;         // mixer chunk size in samples (generic target only)
    int audio_mode;           // SDL audio format (AUDIO_S16LSB ...); only the low 16 bits are used
    int machine_target;       // KOR_MACHINE_GENERIC or KOR_MACHINE_GP2X
    int audio_mix_channels = 0;  // mixing channels (sounds at once), 1 to KOR_MIX_CHANNELS_MAX; 0: SDL_mixer's 8

    // Opt-in: a logical display. The game draws on a surface of its own
    // size (video_res_w by video_res_h, 320 by 240 on the GP2X, at
    // video_bpp), which initialize hands back as `surf`, and KOR_Present
    // scales it onto the real display (engine_display.h). Any of these
    // but video_border, or a handheld profile (engine_profile.h; also the
    // environment variable KOR_PROFILE), opens one; all 0 (the default)
    // keeps the display described at initialize.
    int video_scale = 0;          // the window's factor (0: 1), and KOR_SCALE_FIXED's
    int video_scale_mode = 0;     // KOR_SCALE_INTEGER (largest whole fit), KOR_SCALE_FIXED, KOR_SCALE_ASPECT
    int video_pixel_aspect = 0;   // KOR_PIXEL_SQUARE or KOR_PIXEL_TALL (1x2)
    int video_display_w = 0;      // the real display's size; 0: from video_scale (a window)
    int video_display_h = 0;      //   or the desktop's (fullscreen)
    Uint32 video_border = 0;      // colour around the picture, 0xRRGGBB
    int video_resizable = 0;      // 1: a window the player can resize; the picture re-fits
    int video_fullscreen = 0;     // 1: starts fullscreen; Alt+Enter toggles in either case
    int machine_profile = 0;      // KOR_PROFILE_NONE, KOR_PROFILE_DINGUX, KOR_PROFILE_MIYOO

    // Opt-in: the window's title (and its icon's), set by initialize before
    // the display opens; empty (the default): SDL's own, as before.
    std::string video_title;

    // All settings start at 0 and the joystick at null. No SDL work.
    KOR_Engine();
    // Does nothing with SDL: no library is shut down.
    ~KOR_Engine();

    // Prints the banner, then starts SDL, the mixer, the display and SDL_ttf
    // for machine_target and stores the display surface into surf: on the
    // generic target video_res_w by video_res_h by video_bpp, double
    // buffered; on the GP2X 320 by 240 by video_bpp in hardware memory.
    // Failures:
    // - SDL cannot start: logs SDL's reason and ends the process, status 1;
    // - SDL_ttf cannot start: logs SDL's reason and ends the process, status 2;
    // - the mixer cannot open the audio device: logs a warning and goes on
    //   without sound; so do audio settings the mixer cannot take safely,
    //   each with an ERROR line of its own first (no Mix_OpenAudio call):
    //   audio_frequency outside 8000 to 96000 Hz; audio_mode whose low 16
    //   bits are none of AUDIO_U8, AUDIO_S8, AUDIO_U16LSB, AUDIO_S16LSB,
    //   AUDIO_U16MSB, AUDIO_S16MSB; audio_buffer outside 16 to 32768 samples
    //   (generic target; the GP2X uses 128). The mixer always gets 2
    //   channels. The mixer is closed at process exit only once it opened;
    // - the display cannot be created: logs an error, surf becomes null and
    //   start-up goes on (draw nothing onto a null surf); so do settings SDL
    //   cannot take safely, each with an ERROR line of its own first:
    //   video_bpp other than 0 (SDL's choice), 8, 15, 16, 24 or 32;
    //   video_res_w below 1 or with a row wider than SDL 1.2's 16-bit pitch
    //   holds (65532 bytes: 16383 pixels at 32 bits, 21844 at 24, 32766 at
    //   15 or 16, 65532 at 8); video_res_h below 1, above 65535 or with the
    //   display over 2^31 - 1 bytes;
    // - any other machine_target: starts only SDL_ttf, surf is left as it was.
    // Call it once: a second call on the same engine logs "Warning: the
    // engine is already initialized; nothing done" and leaves surf alone.
    void initialize(SDL_Surface*& surf);

    // The one-call start of a game: sets video_res_w, video_res_h and
    // video_bpp (keeping machine_target and every other setting written
    // before), gives the audio settings still 0 their defaults (audio_frequency
    // KOR_AUDIO_FREQUENCY, audio_mode AUDIO_S16SYS, audio_buffer
    // KOR_AUDIO_BUFFER), runs initialize() and returns the display, or null
    // when it could not be created (initialize's ERROR line says why).
    //   SDL_Surface* screen = engine.open(320, 240, 16);
    SDL_Surface* open(int w, int h, int bpp);

    // The same for the handheld: machine_target KOR_MACHINE_GP2X, its
    // 320 by 240 display at bpp bits per pixel.
    SDL_Surface* openHandheld(int bpp);

    // Ends the toolkit's work. On the generic target it only logs; on the
    // GP2X it changes to the menu directory and replaces the process with
    // the menu program (standard output is flushed first), and returns only
    // when that program cannot start. No library is shut down and nothing
    // initialize() did is undone.
    void finalize();

private:
    std::string version;      // toolkit version, set by initialize()
};

#endif
