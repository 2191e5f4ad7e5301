// catch: move the basket with the arrow keys (or the handheld's stick) and
// catch the falling apples; Escape (SELECT) or closing the window quits.
// The frame loop's options all work (--frames N, --screenshot FILE.png,
// --record FILE, --replay FILE, --fps N, --seed N, --verbose ...:
// game/game_loop.h), and --autoplay lets the program play itself. The
// build gives CATCH_DATA (where the art and the sound are) and
// CATCH_HANDHELD (1: the same source on the handheld's 320x240x16 display).
#include "kor.h"

const int WIDTH = 800, HEIGHT = 600;               // the desktop's display (the handheld's is 320x240)
const int APPLES = 5, APPLE_SIZE = 24, INSET = 4;  // an apple is caught 4 pixels inside the basket
const int BASKET_SPEED = 6, FALL_SPEED = 3;        // pixels a frame; apples fall faster as you catch them

int main(int argc, char* argv[])
{
    KOR_Engine engine;
    KOR_Loop game(argc, argv, engine);  // 60 frames a second, the harness options
    SDL_Surface* screen = CATCH_HANDHELD ? engine.openHandheld(16) : engine.open(WIDTH, HEIGHT, 32);
    KOR_Rect field(screen);
    KOR_SpriteBase basket, fruit;
    basket.initNumbered(CATCH_DATA "/basket/basket%d.png", 0, 3, 150);
    fruit.initSheet(CATCH_DATA "/fruit/fruit.png", APPLE_SIZE, APPLE_SIZE, 120);
    KOR_Sound ding;
    ding.LoadWAV(CATCH_DATA "/ding.wav");
    KOR_Font font;
    font.LoadTTF(KOR_FONT_DEFAULT, field.h / 20, KOR_Colors().white);
    KOR_Sprite player, apples[APPLES];
    player.init(&basket, screen, field.centerX(), field.bottom() - 30);
    for (int i = 0; i < APPLES; i++) apples[i].init(&fruit, screen, field.w / APPLES * i, -field.h / 8 * i);
    // The autoplayer catches the apples in turn: next is the one it follows.
    int score = 0, next = 0;
    while (game.frame()) {
        int dir = game.input.held(GP2X_BUTTON_RIGHT) - game.input.held(GP2X_BUTTON_LEFT);
        if (game.flag("--autoplay")) dir = apples[next].rect().centerX() < player.rect().centerX() ? -1 : 1;
        player.set(player.rect().move(BASKET_SPEED * dir, 0).clamp(field));
        KOR_FillRect(screen, NULL, SDL_MapRGB(screen->format, 30, 60, 110));
        for (KOR_Sprite& apple : apples) {
            apple.yadd(FALL_SPEED + score / 8);
            bool caught = Sprite_Collide(player, apple, INSET);
            if (caught) {
                score++;
                next = (next + 1) % APPLES;
                ding.play();
            }
            if (caught || apple.yget() > field.h) apple.set(game.random().between(0, field.w - APPLE_SIZE), -APPLE_SIZE);
            apple.draw();
        }
        player.draw();
        font.draw("Caught: " + std::to_string(score), screen, 8, 4);
    }
    printf("catch: score %d\n", score);
    return game.end();
}
