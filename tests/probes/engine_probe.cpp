// Starts an engine with the settings given as name=value arguments, reports
// what reached SDL, then finalizes it. Flags ttf_fails, video_fails and
// audio_fails make the matching library call fail through the test seams;
// log=N sets the toolkit's log level first; twice calls initialize again.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_base.h"
#include "engine/engine_log.h"
#include "seams.h"

int main(int argc, char* argv[])
{
    KOR_Engine engine;
    bool twice = false;
    engine.machine_target = KOR_MACHINE_GENERIC;
    engine.video_res_w = 320;
    engine.video_res_h = 200;
    engine.video_bpp = 32;
    engine.audio_frequency = 22050;
    engine.audio_buffer = 1024;
    engine.audio_mode = AUDIO_S16LSB;

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        std::string key = arg.substr(0, eq);
        int value = eq == std::string::npos ? 1 : (int)strtol(arg.c_str() + eq + 1, NULL, 0);
        if (key == "target") engine.machine_target = value;
        else if (key == "joy") engine.input_joy_enabled = value;
        else if (key == "w") engine.video_res_w = value;
        else if (key == "h") engine.video_res_h = value;
        else if (key == "bpp") engine.video_bpp = value;
        else if (key == "freq") engine.audio_frequency = value;
        else if (key == "buffer") engine.audio_buffer = value;
        else if (key == "mode") engine.audio_mode = value;
        else if (key == "log") KOR_SetLog(value);
        else if (key == "twice") twice = true;
        else if (key == "ttf_fails") seams::state().ttf_init_fails = true;
        else if (key == "video_fails") seams::state().video_mode_fails = true;
        else if (key == "audio_fails") seams::state().open_audio_fails = true;
        else {
            fprintf(stderr, "engine_probe: unknown argument %s\n", argv[i]);
            return 99;
        }
    }

    SDL_Surface* surf = (SDL_Surface*)&engine;  // must be replaced, or left alone for other targets
    SDL_Surface* const untouched = surf;
    engine.initialize(surf);
    if (twice) {
        SDL_Surface* again = NULL;
        engine.initialize(again);
        printf("probe: second initialize %s\n", again == NULL ? "left its surface alone" : "gave a surface");
    }

    const seams::State& s = seams::state();
    printf("probe: video calls=%d %dx%dx%d flags=0x%X\n", s.video_mode_calls, s.video_w, s.video_h,
           s.video_bpp, (unsigned)s.video_flags);
    printf("probe: audio calls=%d freq=%d format=0x%X channels=%d chunk=%d\n", s.open_audio_calls,
           s.audio_frequency, (unsigned)s.audio_format, s.audio_channels, s.audio_chunksize);
    printf("probe: joystick opens=%d\n", s.joystick_open_calls);
    if (surf == untouched) {
        printf("probe: surface untouched\n");
    } else if (surf == NULL) {
        printf("probe: surface null\n");
    } else {
        Uint32 first = 0;
        if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
        if (surf->format->BytesPerPixel == 4) first = *(Uint32*)surf->pixels;
        if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
        printf("probe: surface %dx%dx%d first pixel 0x%X\n", surf->w, surf->h,
               surf->format->BitsPerPixel, (unsigned)first);
    }
    engine.finalize();
    printf("probe: after finalize\n");
    return 0;
}
