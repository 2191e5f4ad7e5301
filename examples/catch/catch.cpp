// catch: move the basket with the arrow keys (or the handheld's stick) and
// catch the falling apples; Escape (SELECT) or closing the window quits.
// The frame loop's options all work (--frames N, --screenshot FILE.png,
// --record FILE, --replay FILE, --fps N ...: game/game_loop.h), and
// --autoplay lets the program play itself. The build gives CATCH_DATA (where
// the art and the sound are) and CATCH_HANDHELD (1: the same source on the
// handheld's 320x240x16 display).
#include <algorithm>

#include "kor.h"

int main(int argc, char* argv[])
{
    KOR_SetLog(KOR_LOG_ERRORS);
    KOR_Engine engine;
    KOR_Loop game(argc, argv, engine);  // 60 frames a second, the harness options
    SDL_Surface* screen = CATCH_HANDHELD ? engine.openHandheld(16) : engine.open(800, 600, 32);
    int W = engine.video_res_w, H = engine.video_res_h, score = 0;
    KOR_SpriteBase basket, apple;
    basket.initNumbered(CATCH_DATA "/basket/basket%d.png", 0, 3, 150);
    apple.initSheet(CATCH_DATA "/fruit/fruit.png", 24, 24, 120);
    KOR_Sound ding;
    ding.LoadWAV(CATCH_DATA "/ding.wav");
    KOR_Font font;
    font.LoadTTF("/usr/share/fonts/truetype/freefont/FreeSans.ttf", H / 20, KOR_Colors().white);

    KOR_Sprite player, apples[5];
    player.init(&basket, screen, W / 2, H - 30);
    for (int i = 0; i < 5; i++) apples[i].init(&apple, screen, rand() % (W - 24), -H / 8 * i);
    while (game.frame()) {
        KOR_Sprite* low = NULL;  // the autoplayer goes for the lowest apple above the basket
        for (KOR_Sprite& a : apples) low = a.yget() < player.yget() && (!low || a.yget() > low->yget()) ? &a : low;
        int aim = low ? low->xget() + 12 - player.xget() - player.getw() / 2 : 0;
        int keys = game.input.held(GP2X_BUTTON_RIGHT) - game.input.held(GP2X_BUTTON_LEFT);
        int dir = game.flag("--autoplay") ? (aim > 0) - (aim < 0) : keys;
        player.xset(std::clamp(player.xget() + 6 * dir, 0, W - player.getw()));
        for (KOR_Sprite& a : apples) {
            a.yadd(3 + score / 8);
            bool caught = Sprite_Collide(player, a);
            score += caught;
            if (caught) ding.play();
            if (caught || a.yget() > H) a.set(rand() % (W - 24), -24 - rand() % (H / 2));
        }
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 30, 60, 110));
        for (KOR_Sprite& a : apples) a.draw();
        player.draw();
        font.draw("Caught: " + std::to_string(score), screen, 8, 4);
    }
    printf("catch: score %d\n", score);
    return game.end();
}
