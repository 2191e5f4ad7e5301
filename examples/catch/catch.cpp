// catch: move the basket with the arrow keys (or the handheld's stick) and
// catch the falling apples; Escape (SELECT) or closing the window quits.
//   catch [--frames N] [--autoplay] [--screenshot FILE.png]
// --frames quits after N frames, --autoplay lets the program play itself,
// --screenshot saves the last frame. Built with -DCATCH_HANDHELD the same
// source runs on the handheld's 320x240x16 display.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kor.h"

#ifndef CATCH_DATA
#define CATCH_DATA "data"
#endif
#ifndef CATCH_FONT
#define CATCH_FONT "/usr/share/fonts/truetype/freefont/FreeSans.ttf"
#endif

int main(int argc, char* argv[])
{
    long frames = -1; bool autoplay = false; std::string shot;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) frames = atol(argv[++i]);
        else if (a == "--autoplay") autoplay = true;
        else if (a == "--screenshot" && i + 1 < argc) shot = argv[++i];
        else { fprintf(stderr, "usage: catch [--frames N] [--autoplay] [--screenshot FILE.png]\n"); return 2; }
    }
    KOR_SetLog(KOR_LOG_ERRORS);
    KOR_Engine engine; SDL_Surface* screen = NULL;
#ifdef CATCH_HANDHELD
    engine.machine_target = KOR_MACHINE_GP2X; engine.video_bpp = 16;
#else
    engine.video_res_w = 800; engine.video_res_h = 600; engine.video_bpp = 32;
#endif
    engine.audio_frequency = 22050; engine.audio_buffer = 1024; engine.audio_mode = AUDIO_S16LSB;
    engine.initialize(screen);
    if (screen == NULL) return 1;
    const int W = screen->w, H = screen->h;

    KOR_Input input; input.init(engine);
    KOR_Clock clock; clock.setFPS(60);
    KOR_SpriteBase basket, apple;
    if (basket.init(CATCH_DATA "/basket") != 0 || apple.init(CATCH_DATA "/fruit") != 0) return 1;
    KOR_Sound ding; ding.LoadWAV(CATCH_DATA "/ding.wav");
    KOR_Colors colors; KOR_Font font; font.LoadTTF(CATCH_FONT, H / 20);
    font.mode = TEXT_BLENDED; font.color = colors.white;

    KOR_Sprite player, apples[5];
    player.init(&basket, screen); player.setSpeed(1.0); player.set(W / 2, H - 30);
    for (int i = 0; i < 5; i++) { apples[i].init(&apple, screen); apples[i].setSpeed(1.0); apples[i].set(rand() % (W - 24), -H / 8 * i); }
    int score = 0;
    for (long frame = 0; frame != frames && !input.quit() && !input.pressed(GP2X_BUTTON_SELECT); frame++) {
        input.poll();
        KOR_Sprite* low = NULL;  // the autoplayer goes for the lowest apple above the basket
        for (KOR_Sprite& a : apples) if (a.gety() < player.gety() && (!low || a.gety() > low->gety())) low = &a;
        int aim = low ? (int)low->getx() + 12 - (int)player.getx() - player.getw() / 2 : 0;
        int dir = autoplay ? (aim > 0) - (aim < 0) : input.held(GP2X_BUTTON_RIGHT) - input.held(GP2X_BUTTON_LEFT);
        player.xset(std::max(0, std::min(W - player.getw(), (int)player.getx() + 6 * dir)));
        for (KOR_Sprite& a : apples) {
            a.yadd(3 + score / 8);
            bool caught = Sprite_Collide(player, a);
            if (caught) { score++; ding.play(0); }
            if (caught || a.gety() > H) a.set(rand() % (W - 24), -24 - rand() % (H / 2));
        }
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 30, 60, 110));
        for (KOR_Sprite& a : apples) a.draw();
        player.draw();
        std::string text = "Caught: " + std::to_string(score); int w = 0;
        font.sizeText(text, &w, NULL); font.draw(text, screen, (W - w) / 2, 4);
        KOR_Present(screen); clock.tick();  // SDL_Flip, or scaled onto a handheld profile's display
    }
    printf("catch: score %d\n", score);
    int status = !shot.empty() && KOR_SavePNG(screen, shot.c_str()) != 0;
    engine.finalize();  // on the handheld: back to its menu
    return status;
}
