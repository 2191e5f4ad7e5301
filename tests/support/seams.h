#ifndef KOR_TEST_SEAMS_H
#define KOR_TEST_SEAMS_H

// Link-time seams: every test program is linked with -Wl,--wrap for the SDL
// calls below, so a test can watch their arguments, make them fail, or run
// the tick clock by hand. By default each wrapper calls the real function.

#include <utility>
#include <vector>

#include <SDL.h>

namespace seams {

struct State {
    // TTF_Init
    bool ttf_init_fails = false;
    // SDL_SetVideoMode
    bool video_mode_fails = false;
    int video_mode_calls = 0;
    int video_w = 0, video_h = 0, video_bpp = 0;
    Uint32 video_flags = 0;
    // Mix_OpenAudio
    bool open_audio_fails = false;
    int open_audio_calls = 0;
    int audio_frequency = 0, audio_channels = 0, audio_chunksize = 0;
    Uint16 audio_format = 0;
    // SDL_JoystickOpen; with joystick_fake it hands back a stand-in handle
    // (no joystick exists under the dummy driver) that SDL_JoystickIndex
    // answers with joystick_fake_index and SDL_JoystickName with
    // "test seam joystick"; SDL is never given the stand-in
    int joystick_open_calls = 0;
    bool joystick_fake = false;
    int joystick_fake_index = 0;
    // IMG_LoadPNG_RW, IMG_LoadJPG_RW, SDL_LoadBMP_RW: images decoded (calls that gave a surface)
    int image_decodes = 0;
    // SDL_CreateRGBSurface: fail the call whose number (from 1) is given; 0 never
    int create_surface_fail_at = 0;
    int create_surface_calls = 0;
    // Surfaces made and released through the wrapped calls (SDL_DisplayFormat
    // and SDL_DisplayFormatAlpha, which tests call, count as made)
    long surfaces_created = 0;
    long surfaces_freed = 0;
    // TTF_RenderText_Solid, _Blended and _Shaded: calls made
    int render_solid_calls = 0;
    int render_blended_calls = 0;
    int render_shaded_calls = 0;
    // Mix_PlayChannelTimed (Mix_PlayChannel) and Mix_PlayMusic: the loop
    // counts asked for, in order
    std::vector<int> channel_loops;
    std::vector<int> music_loops;
    // SDL_UpdateRects: every rectangle passed, in order, and the calls
    int update_rects_calls = 0;
    std::vector<SDL_Rect> updated_rects;
    // SDL_Flip: the calls
    int flip_calls = 0;
    // Virtual tick clock, for the thread that switched it on; SDL_GetTicks
    // and SDL_Delay calls on that thread are counted
    bool clock_virtual = false;
    Uint32 clock_ms = 0;
    Uint32 clock_thread = 0;
    int ticks_calls = 0;
    int delay_calls = 0;
};

State& state();

// Resets every seam to pass-through.
void reset();

// Serves `ms` as the tick count (and lets SDL_Delay advance it) on the
// calling thread only; other threads keep SDL's own clock.
void use_virtual_clock(Uint32 ms);
void set_clock(Uint32 ms);
void real_clock();

// The stand-in handle SDL_JoystickOpen gives with joystick_fake set.
SDL_Joystick* fake_joystick();

// All text renders counted so far, of the three kinds.
int renders();

}  // namespace seams

#endif
