#include "seams.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

namespace seams {

State& state()
{
    static State s;
    return s;
}

void reset()
{
    state() = State();
}

void use_virtual_clock(Uint32 ms)
{
    state().clock_virtual = true;
    state().clock_ms = ms;
    state().clock_thread = SDL_ThreadID();
}

void set_clock(Uint32 ms)
{
    state().clock_ms = ms;
}

void real_clock()
{
    state().clock_virtual = false;
}

SDL_Joystick* fake_joystick()
{
    static char stand_in[64];
    return reinterpret_cast<SDL_Joystick*>(stand_in);
}

int renders()
{
    return state().render_solid_calls + state().render_blended_calls + state().render_shaded_calls;
}

static bool on_virtual_clock()
{
    return state().clock_virtual && SDL_ThreadID() == state().clock_thread;
}

}  // namespace seams

using seams::state;

extern "C" {

int __real_TTF_Init(void);
int __wrap_TTF_Init(void)
{
    if (state().ttf_init_fails) {
        SDL_SetError("test seam: TTF_Init fails");
        return -1;
    }
    return __real_TTF_Init();
}

SDL_Surface* __real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
SDL_Surface* __wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    state().video_mode_calls++;
    state().video_w = width;
    state().video_h = height;
    state().video_bpp = bpp;
    state().video_flags = flags;
    if (state().video_mode_fails) {
        SDL_SetError("test seam: SDL_SetVideoMode fails");
        return NULL;
    }
    return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);
int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    state().open_audio_calls++;
    state().audio_frequency = frequency;
    state().audio_format = format;
    state().audio_channels = channels;
    state().audio_chunksize = chunksize;
    if (state().open_audio_fails) {
        SDL_SetError("test seam: Mix_OpenAudio fails");
        return -1;
    }
    return __real_Mix_OpenAudio(frequency, format, channels, chunksize);
}

SDL_Joystick* __real_SDL_JoystickOpen(int index);
SDL_Joystick* __wrap_SDL_JoystickOpen(int index)
{
    state().joystick_open_calls++;
    if (state().joystick_fake) return index == state().joystick_fake_index ? seams::fake_joystick() : NULL;
    return __real_SDL_JoystickOpen(index);
}

int __real_SDL_JoystickIndex(SDL_Joystick* joystick);
int __wrap_SDL_JoystickIndex(SDL_Joystick* joystick)
{
    if (joystick == seams::fake_joystick()) return state().joystick_fake_index;
    return __real_SDL_JoystickIndex(joystick);
}

const char* __real_SDL_JoystickName(int index);
const char* __wrap_SDL_JoystickName(int index)
{
    if (state().joystick_fake && index == state().joystick_fake_index) return "test seam joystick";
    return __real_SDL_JoystickName(index);
}

SDL_Surface* __real_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg);
SDL_Surface* __wrap_TTF_RenderText_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    state().render_solid_calls++;
    return __real_TTF_RenderText_Solid(font, text, fg);
}

SDL_Surface* __real_TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg);
SDL_Surface* __wrap_TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    state().render_blended_calls++;
    return __real_TTF_RenderText_Blended(font, text, fg);
}

SDL_Surface* __real_TTF_RenderText_Shaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg);
SDL_Surface* __wrap_TTF_RenderText_Shaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg)
{
    state().render_shaded_calls++;
    return __real_TTF_RenderText_Shaded(font, text, fg, bg);
}

SDL_Surface* __real_SDL_DisplayFormat(SDL_Surface* surface);
SDL_Surface* __wrap_SDL_DisplayFormat(SDL_Surface* surface)
{
    SDL_Surface* made = __real_SDL_DisplayFormat(surface);
    if (made != NULL) state().surfaces_created++;
    return made;
}

SDL_Surface* __real_SDL_DisplayFormatAlpha(SDL_Surface* surface);
SDL_Surface* __wrap_SDL_DisplayFormatAlpha(SDL_Surface* surface)
{
    SDL_Surface* made = __real_SDL_DisplayFormatAlpha(surface);
    if (made != NULL) state().surfaces_created++;
    return made;
}

// The decoders the image loader hands checked files to (GIF surfaces are
// made by the loader itself, and counted as SDL_CreateRGBSurface calls).
SDL_Surface* __real_IMG_LoadPNG_RW(SDL_RWops* src);
SDL_Surface* __wrap_IMG_LoadPNG_RW(SDL_RWops* src)
{
    SDL_Surface* made = __real_IMG_LoadPNG_RW(src);
    if (made != NULL) state().image_decodes++;
    return made;
}

SDL_Surface* __real_IMG_LoadJPG_RW(SDL_RWops* src);
SDL_Surface* __wrap_IMG_LoadJPG_RW(SDL_RWops* src)
{
    SDL_Surface* made = __real_IMG_LoadJPG_RW(src);
    if (made != NULL) state().image_decodes++;
    return made;
}

SDL_Surface* __real_SDL_LoadBMP_RW(SDL_RWops* src, int freesrc);
SDL_Surface* __wrap_SDL_LoadBMP_RW(SDL_RWops* src, int freesrc)
{
    SDL_Surface* made = __real_SDL_LoadBMP_RW(src, freesrc);
    if (made != NULL) state().image_decodes++;
    return made;
}

SDL_Surface* __real_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                         Uint32 Rmask, Uint32 Gmask, Uint32 Bmask, Uint32 Amask);
SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                         Uint32 Rmask, Uint32 Gmask, Uint32 Bmask, Uint32 Amask)
{
    state().create_surface_calls++;
    if (state().create_surface_fail_at == state().create_surface_calls) {
        SDL_SetError("test seam: SDL_CreateRGBSurface fails");
        return NULL;
    }
    SDL_Surface* made = __real_SDL_CreateRGBSurface(flags, width, height, depth, Rmask, Gmask, Bmask, Amask);
    if (made != NULL) state().surfaces_created++;
    return made;
}

void __real_SDL_FreeSurface(SDL_Surface* surface);
void __wrap_SDL_FreeSurface(SDL_Surface* surface)
{
    if (surface != NULL) state().surfaces_freed++;
    __real_SDL_FreeSurface(surface);
}

void __real_SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects);
void __wrap_SDL_UpdateRects(SDL_Surface* screen, int count, SDL_Rect* rects)
{
    state().update_rects_calls++;
    for (int i = 0; i < count; i++) state().updated_rects.push_back(rects[i]);
    __real_SDL_UpdateRects(screen, count, rects);
}

int __real_SDL_Flip(SDL_Surface* screen);
int __wrap_SDL_Flip(SDL_Surface* screen)
{
    state().flip_calls++;
    return __real_SDL_Flip(screen);
}

Uint32 __real_SDL_GetTicks(void);
Uint32 __wrap_SDL_GetTicks(void)
{
    if (seams::on_virtual_clock()) {
        state().ticks_calls++;
        return state().clock_ms;
    }
    return __real_SDL_GetTicks();
}

void __real_SDL_Delay(Uint32 ms);
void __wrap_SDL_Delay(Uint32 ms)
{
    if (seams::on_virtual_clock()) {
        state().delay_calls++;
        state().clock_ms += ms;
        return;
    }
    __real_SDL_Delay(ms);
}

int __real_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks);
int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks)
{
    state().channel_loops.push_back(loops);
    return __real_Mix_PlayChannelTimed(channel, chunk, loops, ticks);
}

int __real_Mix_PlayMusic(Mix_Music* music, int loops);
int __wrap_Mix_PlayMusic(Mix_Music* music, int loops)
{
    state().music_loops.push_back(loops);
    return __real_Mix_PlayMusic(music, loops);
}

}  // extern "C"
