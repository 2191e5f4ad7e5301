// level: walk (arrow keys or the handheld's stick) and jump (B, or the space
// bar's button) over a scrolling meadow made in Tiled, from the map's start
// to its goal flag; Escape (SELECT) or closing the window quits.
//   level [--frames N] [--autoplay] [--screenshot FILE.png]
// --frames quits after N frames, --autoplay lets the program play itself
// (walk right, jump at every wall), --screenshot saves the last frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kor.h"

#ifndef LEVEL_DATA
#define LEVEL_DATA "data"
#endif

int main(int argc, char* argv[])
{
    long frames = -1; bool autoplay = false; std::string shot;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) frames = atol(argv[++i]);
        else if (a == "--autoplay") autoplay = true;
        else if (a == "--screenshot" && i + 1 < argc) shot = argv[++i];
        else { fprintf(stderr, "usage: level [--frames N] [--autoplay] [--screenshot FILE.png]\n"); return 2; }
    }
    KOR_SetLog(KOR_LOG_ERRORS);
    KOR_Engine engine; SDL_Surface* screen = NULL;
    engine.video_res_w = 320; engine.video_res_h = 240; engine.video_bpp = 32;
    engine.audio_frequency = 22050; engine.audio_buffer = 1024; engine.audio_mode = AUDIO_S16LSB;
    engine.initialize(screen);
    if (screen == NULL) return 1;

    // The level: its layers, the solid tiles' property and the two objects.
    KOR_Map level;
    if (level.LoadTMX(LEVEL_DATA "/level.tmx") != 0) return 1;
    const int clouds = level.findLayer("clouds"), ground = level.findLayer("ground"), front = level.findLayer("front");
    const KOR_MapObject* start = level.findObject("start", NULL);
    const KOR_MapObject* goal = level.findObject("goal", "exit");
    if (ground < 0 || start == NULL || goal == NULL) { fprintf(stderr, "level: the map lacks its ground, start or goal\n"); return 1; }
    KOR_SpriteBase walk;
    if (walk.init(LEVEL_DATA "/player") != 0) return 1;
    KOR_Sprite hero; hero.init(&walk, screen); hero.setSpeed(1.0);
    const int w = hero.getw(), h = hero.geth();

    KOR_Input input; input.init(engine);
    KOR_Clock clock; clock.setFPS(60);
    KOR_Camera cam;  // the view is the screen; the hero may roam the middle third
    cam.view_w = screen->w; cam.view_h = screen->h;
    cam.dead_x = screen->w / 3; cam.dead_w = screen->w / 3; cam.dead_y = screen->h / 4; cam.dead_h = screen->h / 2;
    SDL_Rect view = {0, 0, (Uint16)screen->w, (Uint16)screen->h};
    auto solid = [&](int x, int y, int rw, int rh) { return level.solidAt(ground, "solid", x, y, rw, rh); };

    int x = (int)start->x, y = (int)start->y - h;  // world pixels; the start point is under the hero's feet
    float vy = 0;
    long reached = -1;
    for (long frame = 0; frame != frames && !input.quit() && !input.pressed(GP2X_BUTTON_SELECT); frame++) {
        input.poll();
        bool on_ground = solid(x, y + h, w, 1);
        int dir = autoplay ? 1 : input.held(GP2X_BUTTON_RIGHT) - input.held(GP2X_BUTTON_LEFT);
        bool jump = autoplay ? solid(x + w, y, 3, h - 1) : input.pressed(GP2X_BUTTON_B);
        if (jump && on_ground) vy = -6.5f;
        vy = std::min(vy + 0.35f, 8.0f);
        // Moves a pixel at a time, so that no wall is jumped through.
        for (int step = 0; step < 2 && dir != 0; step++)
            if (!solid(x + dir, y, w, h) && x + dir >= level.bounds_x && x + dir + w <= level.bounds_x + level.bounds_w) x += dir;
        int fall = (int)vy, sign = fall > 0 ? 1 : -1;
        for (int k = 0; k != fall; k += sign) {
            if (solid(x, y + sign, w, h)) { vy = 0; break; }
            y += sign;
        }
        if (reached < 0 && x + w > goal->x && x < goal->x + goal->width && y + h > goal->y && y < goal->y + goal->height) {
            reached = frame;
            printf("level: reached the goal in frame %ld\n", frame);
        }

        cam.follow(level, x, y, w, h);
        SDL_FillRect(screen, NULL, SDL_MapRGB(screen->format, 110, 170, 230));
        level.drawLayer(screen, view, clouds, cam.x, cam.y);
        level.drawLayer(screen, view, ground, cam.x, cam.y);
        hero.set(x - cam.x, y - cam.y);  // world - camera
        if (dir != 0) hero.draw(); else { hero.setFrame(0); hero.draw(); }
        level.drawLayer(screen, view, front, cam.x, cam.y);
        SDL_Flip(screen); clock.tick();
    }
    printf("level: %s, at %d,%d\n", reached >= 0 ? "goal reached" : "goal not reached", x, y);
    int status = !shot.empty() && KOR_SavePNG(screen, shot.c_str()) != 0;
    hero.free(); walk.free(); level.free();
    engine.finalize();
    return status;
}
