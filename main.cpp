#include <cstdio>

#include "base/kor.h"
#include "screens/screens.h"

SDL_Surface* screen = NULL;
KOR_Engine main_engine;
KOR_Colors gamecolor;

int main(int argc, char* argv[])
{
    (void)argc;
    (void)argv;

#ifdef KOR_DEMO_HANDHELD
    // The handheld build (kor-demo-handheld): the GP2X's 320x240 display at
    // 16 bits per pixel; the engine ignores the size there.
    main_engine.machine_target = KOR_MACHINE_GP2X;
    main_engine.video_bpp = 16;
    main_engine.video_res_w = 320;
    main_engine.video_res_h = 240;
#else
    main_engine.machine_target = KOR_MACHINE_GENERIC;
    main_engine.video_bpp = 32;
    main_engine.video_res_w = 800;
    main_engine.video_res_h = 600;
#endif
    main_engine.audio_frequency = 44100;
    main_engine.audio_buffer = 2048;
    main_engine.audio_mode = AUDIO_S16LSB;

    main_engine.initialize(screen);
    gamecolor.initialize();

    puts("\nKOR 0.1 demo test: ");
    puts("Made by the KOR developers");
    puts("Published by the KOR project under the GNU LGPL 2.1 or later\n");

    game_start();

    main_engine.finalize();
    puts("\nGame closed\n");
    return 0;
}
