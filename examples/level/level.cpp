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

    // The level: its layers, its collision (the ground layer's solid tiles
    // and the slabs' shapes) and the two objects.
    KOR_Map level;
    if (level.LoadTMX(LEVEL_DATA "/level.tmx") != 0) return 1;
    KOR_MapCollision walls;
    const KOR_MapObject* start = level.findObject("start", NULL);
    const KOR_MapObject* goal = level.findObject("goal", "exit");
    if (walls.init(level, "solid") != 0 || start == NULL || goal == NULL) {
        fprintf(stderr, "level: the map lacks its ground, start or goal\n");
        return 1;
    }
    KOR_SpriteBase walk;
    if (walk.init(LEVEL_DATA "/player") != 0) return 1;
    KOR_Sprite hero;
    hero.init(&walk, screen, 0, 0);  // plays at the set's pauses

    KOR_Camera cam;  // the view is the screen; the hero may roam the middle third
    cam.view_w = screen->w;
    cam.view_h = screen->h;
    cam.dead_x = screen->w / 3;
    cam.dead_w = screen->w / 3;
    cam.dead_y = screen->h / 4;
    cam.dead_h = screen->h / 2;
    SDL_Rect view = {0, 0, (Uint16)screen->w, (Uint16)screen->h};
    const KOR_Rect field(level.bounds_x, -level.bounds_h, level.bounds_w, 3 * level.bounds_h);
    const KOR_Rect exit((int)goal->x, (int)goal->y, (int)goal->width, (int)goal->height);

    // World pixels; the start point is under the hero's feet.
    KOR_Rect box((int)start->x, (int)start->y - hero.geth(), hero.getw(), hero.geth());
    float vy = 0;
    bool reached = false;
    while (game.frame()) {
        bool on_ground = walls.solidAt(KOR_Rect(box.x, box.bottom(), box.w, 1));
        bool autoplay = game.flag("--autoplay");
        int dir = autoplay ? 1 : game.input.held(GP2X_BUTTON_RIGHT) - game.input.held(GP2X_BUTTON_LEFT);
        bool jump = autoplay ? walls.solidAt(KOR_Rect(box.right(), box.y, 3, box.h - 1)) : game.input.pressed(GP2X_BUTTON_B);
        if (jump && on_ground) vy = kJumpSpeed;
        vy = std::min(vy + kGravity, kFallSpeed);
        box = walls.move(box, dir * kWalkSpeed, 0).rect.clamp(field);  // walls stop it, and the map's edges
        KOR_MapMove fall = walls.move(box, 0, (int)vy);
        box = fall.rect;
        if (fall.hit_y) vy = 0;  // landed, or bumped its head
        if (!reached && box.overlaps(exit)) {
            reached = true;
            printf("level: reached the goal in frame %ld\n", game.frameNumber());
        }

        cam.follow(level, box.x, box.y, box.w, box.h);
        KOR_FillRect(screen, NULL, SDL_MapRGB(screen->format, 110, 170, 230));
        level.drawLayer(screen, view, "clouds", cam.x, cam.y);
        level.drawLayer(screen, view, "decor", cam.x, cam.y);
        level.drawLayer(screen, view, "ground", cam.x, cam.y);
        hero.set(box.x - cam.x, box.y - cam.y);  // world - camera
        if (dir == 0) hero.show(0);             // standing still
        else hero.startAnim();
        hero.draw();
        level.drawLayer(screen, view, "front", cam.x, cam.y);
    }
    printf("level: %s, at %d,%d\n", reached ? "goal reached" : "goal not reached", box.x, box.y);
    hero.free();
    walk.free();
    level.free();
    return game.end();
}
