// level: walk (arrow keys or the handheld's stick) and jump (B, or the space
// bar's button) over a scrolling meadow made in Tiled, from the map's start
// to its goal flag; Escape (SELECT) or closing the window quits.
// The frame loop's options all work (--frames N, --screenshot FILE.png,
// --record FILE, --replay FILE, --fps N, --scale N: game/game_loop.h),
// and --autoplay lets the program play itself (walk right, jump at every
// wall). The build gives LEVEL_DATA, where the map and the art are.
#include <algorithm>
#include <cstdio>

#include "kor.h"

#ifndef LEVEL_DATA
#define LEVEL_DATA "data"
#endif

const int kViewW = 320;          // the game's own display
const int kViewH = 240;
const float kJumpSpeed = -6.5f;  // pixels a frame, upwards
const float kGravity = 0.35f;    // added to the speed each frame
const float kFallSpeed = 8.0f;   // the fastest fall
const int kWalkSpeed = 2;        // pixels a frame

int main(int argc, char* argv[])
{
    KOR_SetLog(KOR_LOG_ERRORS);
    KOR_Engine engine;
    KOR_Loop game(argc, argv, engine);  // 60 frames a second, the harness options
    SDL_Surface* screen = engine.open(kViewW, kViewH, 32);
    if (screen == NULL) return 1;

    // The level: its layers, the solid tiles' property and the two objects.
    KOR_Map level;
    if (level.LoadTMX(LEVEL_DATA "/level.tmx") != 0) return 1;
    const int clouds = level.findLayer("clouds");
    const int ground = level.findLayer("ground");
    const int front = level.findLayer("front");
    const KOR_MapObject* start = level.findObject("start", NULL);
    const KOR_MapObject* goal = level.findObject("goal", "exit");
    if (ground < 0 || start == NULL || goal == NULL) {
        fprintf(stderr, "level: the map lacks its ground, start or goal\n");
        return 1;
    }
    KOR_SpriteBase walk;
    if (walk.init(LEVEL_DATA "/player") != 0) return 1;
    KOR_Sprite hero;
    hero.init(&walk, screen, 0, 0);  // plays at the set's pauses
    const int w = hero.getw();
    const int h = hero.geth();

    KOR_Camera cam;  // the view is the screen; the hero may roam the middle third
    cam.view_w = screen->w;
    cam.view_h = screen->h;
    cam.dead_x = screen->w / 3;
    cam.dead_w = screen->w / 3;
    cam.dead_y = screen->h / 4;
    cam.dead_h = screen->h / 2;
    SDL_Rect view = {0, 0, (Uint16)screen->w, (Uint16)screen->h};
    auto solid = [&](int x, int y, int rw, int rh) { return level.solidAt(ground, "solid", x, y, rw, rh); };

    int x = (int)start->x;  // world pixels; the start point is under the hero's feet
    int y = (int)start->y - h;
    float vy = 0;
    bool reached = false;
    while (game.frame()) {
        bool on_ground = solid(x, y + h, w, 1);
        bool autoplay = game.flag("--autoplay");
        int dir = autoplay ? 1 : game.input.held(GP2X_BUTTON_RIGHT) - game.input.held(GP2X_BUTTON_LEFT);
        bool jump = autoplay ? solid(x + w, y, 3, h - 1) : game.input.pressed(GP2X_BUTTON_B);
        if (jump && on_ground) vy = kJumpSpeed;
        vy = std::min(vy + kGravity, kFallSpeed);
        // Moves a pixel at a time, so that no wall is jumped through.
        for (int step = 0; step < kWalkSpeed && dir != 0; step++) {
            bool inside = x + dir >= level.bounds_x && x + dir + w <= level.bounds_x + level.bounds_w;
            if (inside && !solid(x + dir, y, w, h)) x += dir;
        }
        int fall = (int)vy;
        int sign = fall > 0 ? 1 : -1;
        for (int k = 0; k != fall; k += sign) {
            if (solid(x, y + sign, w, h)) {
                vy = 0;
                break;
            }
            y += sign;
        }
        bool at_goal = x + w > goal->x && x < goal->x + goal->width && y + h > goal->y && y < goal->y + goal->height;
        if (!reached && at_goal) {
            reached = true;
            printf("level: reached the goal in frame %ld\n", game.frameNumber());
        }

        cam.follow(level, x, y, w, h);
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 110, 170, 230));
        level.drawLayer(screen, view, clouds, cam.x, cam.y);
        level.drawLayer(screen, view, ground, cam.x, cam.y);
        hero.set(x - cam.x, y - cam.y);  // world - camera
        if (dir == 0) hero.show(0);      // standing still
        else hero.startAnim();
        hero.draw();
        level.drawLayer(screen, view, front, cam.x, cam.y);
    }
    printf("level: %s, at %d,%d\n", reached ? "goal reached" : "goal not reached", x, y);
    hero.free();
    walk.free();
    level.free();
    return game.end();
}
