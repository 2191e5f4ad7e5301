#include "engine_base.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include "engine_log.h"
#include "engine_profile.h"
#include "internal/engine_audio_settings.h"
#include "kor_version.h"
#include "engine_display.h"

KOR_Engine::KOR_Engine()
    : video_res_h(0), video_res_w(0), video_bpp(0), input_joy_enabled(0),
      joystick(NULL), input_show_cursor(0), audio_frequency(0), audio_buffer(0),
      audio_mode(0), machine_target(0)
{
}

KOR_Engine::~KOR_Engine()
{
}

// Closes the audio device at process exit, when it is open: with the
// device open, SDL's audio thread can race library teardown and crash the
// exiting process. Registered once, after the mixer first opened.
static void close_audio_at_exit()
{
    if (Mix_QuerySpec(NULL, NULL, NULL) != 0) Mix_CloseAudio();
}

static void start_sdl(Uint32 flags)
{
    if (SDL_Init(flags) < 0) {
        KOR_LogError("*KOR_Engine.initialize: ERROR starting SDL: %s.\n", SDL_GetError());
        exit(1);
    }
}

// Opens the mixer with two channels. Settings SDL cannot take safely are
// refused first with an ERROR line of their own, as a mixer that did not open.
static void open_audio(int frequency, int mode, int chunksize, const char* failure_format)
{
    char why[200];
    if (!KOR_AudioSettingsOk(frequency, mode, 2, chunksize, why, sizeof why)) {
        KOR_LogError("*KOR_Engine.initialize: ERROR %s\n", why);
        KOR_LogError(failure_format, "the audio settings are out of range");
        return;
    }
    if (Mix_OpenAudio(frequency, (Uint16)(mode & 0xFFFF), 2, chunksize) < 0) {
        KOR_LogError(failure_format, SDL_GetError());
        return;
    }
    static bool close_registered = false;
    if (!close_registered) {
        close_registered = true;
        atexit(close_audio_at_exit);
    }
}

// The display's size and depth, checked before SDL sees them: SDL 1.2 harms
// its heap with depths it does not know, keeps a surface's pitch (the bytes
// of a row, rounded up to 4) in 16 bits and a clip rectangle's height in 16
// bits, and sizes the pixel buffer in int. Depth 0 is the one SDL would
// choose. Returns false with an ERROR line when they do not fit.
static bool display_settings_ok(int w, int h, int bpp)
{
    if (bpp != 0 && bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) {
        KOR_LogError("*KOR_Engine.initialize: ERROR video_bpp %i is not 0, 8, 15, 16, 24 or 32\n", bpp);
        return false;
    }
    int depth = bpp;
    if (depth == 0) {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        depth = (info != NULL && info->vfmt != NULL) ? info->vfmt->BitsPerPixel : 32;
        if (depth < 8 || depth > 32) depth = 32;
    }
    int bytes = (depth + 7) / 8;
    int max_w = 65532 / bytes;
    if (w < 1 || w > max_w) {
        KOR_LogError("*KOR_Engine.initialize: ERROR video_res_w %i is out of range: 1 to %i at %i bits per pixel\n",
                     w, max_w, depth);
        return false;
    }
    long long pitch = ((long long)w * bytes + 3) & ~3LL;
    long long max_h = INT_MAX / pitch < 65535 ? INT_MAX / pitch : 65535;
    if (h < 1 || h > max_h) {
        KOR_LogError("*KOR_Engine.initialize: ERROR video_res_h %i is out of range: 1 to %lld at %i pixels of %i bits\n",
                     h, max_h, w, depth);
        return false;
    }
    return true;
}

// Creates the display and clears it once: not every SDL 1.2 implementation
// hands back a cleared surface. Settings SDL cannot take safely are refused
// before it sees them, as a failed display.
static SDL_Surface* open_display(int w, int h, int bpp, Uint32 flags, const char* failure_text)
{
    if (!display_settings_ok(w, h, bpp)) {
        KOR_LogError("%s", failure_text);
        return NULL;
    }
    // Classic SDL 1.2's dummy driver gives a 15-bit display one byte a pixel
    // and overruns it on the first fill; 16 bits have the same pixel size.
    char driver[32] = "";
    if (bpp == 15 && SDL_Linked_Version()->patch < 50 && SDL_VideoDriverName(driver, sizeof driver) != NULL &&
        strcmp(driver, "dummy") == 0) {
        KOR_LogError("*KOR_Engine.initialize: Warning: SDL's dummy video driver cannot hold 15 bits per pixel; "
                     "using 16\n");
        bpp = 16;
    }
    KOR_DisplayHints();
    SDL_Surface* display = SDL_SetVideoMode(w, h, bpp, flags);
    if (display == NULL) {
        KOR_LogError("%s", failure_text);
        return NULL;
    }
    SDL_FillRect(display, NULL, 0);
    return display;
}

// Sets the number of mixing channels when the mixer is open.
static void set_mix_channels(int channels)
{
    if (channels < 1 || channels > KOR_MIX_CHANNELS_MAX) {
        KOR_LogError("*KOR_Engine.initialize: ERROR audio_mix_channels %i is out of range (1 to %i); "
                     "keeping SDL_mixer's %i\n", channels, KOR_MIX_CHANNELS_MAX, MIX_CHANNELS);
        return;
    }
    int frequency = 0, opened_channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &opened_channels) == 0) return;  // no mixer: nothing to mix
    Mix_AllocateChannels(channels);
}

// Whether initialize opens a logical display instead of the target's
// display: a profile (KOR_PROFILE in the environment, written into
// machine_profile, or machine_profile itself) or any logical display setting
// on the generic or GP2X target. Logs an ERROR for a profile that does not
// exist (none is then used). Prints nothing otherwise.
static bool logical_display_wanted(KOR_Engine& e)
{
    if (e.machine_target != KOR_MACHINE_GENERIC && e.machine_target != KOR_MACHINE_GP2X) return false;
    const char* chosen = getenv("KOR_PROFILE");
    if (chosen != NULL && chosen[0] != '\0') {
        const KOR_Profile* p = KOR_ProfileFind(chosen);
        if (p != NULL) {
            e.machine_profile = p->id;
        } else if (strcmp(chosen, "none") == 0) {
            e.machine_profile = KOR_PROFILE_NONE;
        } else {
            KOR_LogError("*KOR_Engine.initialize: ERROR KOR_PROFILE '%s' is not a profile (dingux, miyoo or none); "
                         "it is not used\n", chosen);
        }
    }
    if (e.machine_profile != KOR_PROFILE_NONE && KOR_ProfileGet(e.machine_profile) == NULL) {
        KOR_LogError("*KOR_Engine.initialize: ERROR machine_profile %i is not a profile; none is used\n",
                     e.machine_profile);
        e.machine_profile = KOR_PROFILE_NONE;
    }
    return e.machine_profile != KOR_PROFILE_NONE || e.video_scale != 0 || e.video_scale_mode != 0 ||
           e.video_pixel_aspect != 0 || e.video_display_w != 0 || e.video_display_h != 0 ||
           e.video_resizable != 0 || e.video_fullscreen != 0;
}

// Opens it: logs the target's "Creating main ... surface" line, the
// profile's line and the display's, and returns the logical surface; null
// after the target's ERROR line when it cannot be opened.
static SDL_Surface* open_logical_display(KOR_Engine& e)
{
    const bool gp2x = e.machine_target == KOR_MACHINE_GP2X;
    KOR_Log(gp2x ? "*KOR_Engine.initialize: Creating main GP2X SDL surface\n"
                 : "*KOR_Engine.initialize: Creating main SDL surface\n");
    KOR_DisplaySettings s;
    memset(&s, 0, sizeof s);
    // The game's own size: the GP2X's display is 320 by 240 whatever the settings say.
    s.logical_w = gp2x ? 320 : e.video_res_w;
    s.logical_h = gp2x ? 240 : e.video_res_h;
    s.bpp = e.video_bpp;
    s.display_w = e.video_display_w;
    s.display_h = e.video_display_h;
    s.scale_mode = e.video_scale_mode;
    s.scale = e.video_scale;
    s.pixel_aspect = e.video_pixel_aspect;
    s.border = e.video_border;
    s.resizable = e.video_resizable;
    s.fullscreen = e.video_fullscreen;
    s.flags = gp2x ? SDL_HWSURFACE : SDL_DOUBLEBUF;
    const KOR_Profile* p = KOR_ProfileGet(e.machine_profile);
    if (p != NULL) {
        KOR_Log("*KOR_Engine.initialize: Profile %s (%s): %ix%ix%i%s\n", p->name, p->machines, p->display_w,
                p->display_h, p->display_bpp, p->scales_itself ? ", scaled by the display" : "");
        // The handheld's screen: its depth and size, no window to resize.
        s.bpp = p->display_bpp;
        s.scales_itself = p->scales_itself;
        s.display_w = p->display_w;
        s.display_h = p->display_h;
        s.resizable = 0;
        s.fullscreen = 0;
        s.no_fullscreen_key = 1;
    }
    SDL_Surface* surf = KOR_DisplayOpen(s);
    if (surf == NULL) {
        KOR_LogError(gp2x ? "*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. \n"
                          : "*KOR_Engine.initialize: ERROR while creating main SDL Surface. \n");
    }
    return surf;
}

SDL_Surface* KOR_Engine::open(int w, int h, int bpp)
{
    video_res_w = w;
    video_res_h = h;
    video_bpp = bpp;
    if (audio_frequency == 0) audio_frequency = KOR_AUDIO_FREQUENCY;
    if (audio_mode == 0) audio_mode = AUDIO_S16SYS;
    if (audio_buffer == 0) audio_buffer = KOR_AUDIO_BUFFER;
    SDL_Surface* surf = NULL;
    initialize(surf);
    return surf;
}

SDL_Surface* KOR_Engine::openHandheld(int bpp)
{
    machine_target = KOR_MACHINE_GP2X;
    return open(320, 240, bpp);
}

void KOR_Engine::initialize(SDL_Surface*& surf)
{
    // The version is set by the first call: a second one starts nothing again.
    if (!version.empty()) {
        KOR_LogError("*KOR_Engine.initialize: Warning: the engine is already initialized; nothing done\n");
        return;
    }
    version = KOR_VERSION;
    KOR_Log("\nUsing 'Corvantis Gaming Toolit' - %s\n", version.c_str());
    KOR_Log("Written by the KOR developers\n");
    KOR_Log("Free software under the GNU LGPL, version 2.1 or later\n\n");

    if (machine_target == KOR_MACHINE_GENERIC) {
        KOR_Log("*KOR_Engine.initialize: Starting SDL\n");
        start_sdl(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
        if (input_joy_enabled == 1) {
            KOR_Log("*KOR_Engine.initialize: Open joystick.\n");
            SDL_InitSubSystem(SDL_INIT_JOYSTICK);
            joystick = SDL_JoystickOpen(0);
        }
    } else if (machine_target == KOR_MACHINE_GP2X) {
        KOR_Log("*KOR_Engine.initialize: Starting SDL in KOR_MACHINE_GP2X system\n");
        start_sdl(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        joystick = SDL_JoystickOpen(0);
    }

    if ((machine_target == KOR_MACHINE_GENERIC || machine_target == KOR_MACHINE_GP2X) && !video_title.empty()) {
        SDL_WM_SetCaption(video_title.c_str(), video_title.c_str());
    }

    if (machine_target == KOR_MACHINE_GENERIC) {
        KOR_Log("*KOR_Engine.initialize: Starting SDL_mixer\n");
        open_audio(audio_frequency, audio_mode, audio_buffer,
                   "*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: %s\n");
    } else if (machine_target == KOR_MACHINE_GP2X) {
        KOR_Log("*KOR_Engine.initialize: Starting GP2X SDL_mixer\n");
        open_audio(audio_frequency, audio_mode, 128,
                   "*KOR_Engine.initialize: WARNING: Couldn't set GP2X audio mode - Reason: %s\n");
    }

    if (logical_display_wanted(*this)) {
        surf = open_logical_display(*this);  // the logical display, scaled onto the real one
    } else if (machine_target == KOR_MACHINE_GENERIC) {
        KOR_Log("*KOR_Engine.initialize: Creating main SDL surface\n");
        surf = open_display(video_res_w, video_res_h, video_bpp, SDL_DOUBLEBUF,
                            "*KOR_Engine.initialize: ERROR while creating main SDL Surface. \n");
    } else if (machine_target == KOR_MACHINE_GP2X) {
        KOR_Log("*KOR_Engine.initialize: Creating main GP2X SDL surface\n");
        surf = open_display(320, 240, video_bpp, SDL_HWSURFACE,
                            "*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. \n");
    }

    if (audio_mix_channels != 0) set_mix_channels(audio_mix_channels);

    KOR_Log("*KOR_Engine.initialize: Starting SDL_ttf\n");
    if (TTF_Init() == -1) {
        KOR_LogError("*KOR_Engine.initialize: ERROR starting SDL_ttf - Reason: %s\n", SDL_GetError());
        exit(2);
    }
}

void KOR_Engine::finalize()
{
    if (machine_target == KOR_MACHINE_GENERIC) {
        KOR_Log("*KOR_Engine.finalize: KOR_MACHINE_GENERIC: Finalyzing the toolkit\n");
    } else if (machine_target == KOR_MACHINE_GP2X) {
        KOR_Log("*KOR_Engine.finalize: KOR_MACHINE_GP2X: Finalyzing the toolkit\n");
        KOR_Log("*KOR_Engine.finalize: KOR_MACHINE_GP2X: Exit to console menu\n");
        if (chdir(KOR_GP2X_MENU_DIR) != 0) {
            // Not checked further: execl below fails on its own if the menu is absent.
        }
        // Whatever is buffered would be lost when the process image is replaced.
        fflush(NULL);
        execl(KOR_GP2X_MENU_PROGRAM, KOR_GP2X_MENU_PROGRAM, (char*)NULL);
    }
}
