// bounce: a small game built on KOR. Eight balls, all showing one animated
// frame set, bounce around the screen at different speeds and off each
// other, and a panel at the top counts their collisions.
//
// Each frame restores the background under every ball (clearBG), moves the
// balls, saves the background at their new places (updateBG) and draws
// them: the screen is painted once at start-up and never cleared.
//
//   bounce [--frames N] [--data DIR] [--font FILE] [--screenshot FILE] [--check]
//
//   --frames N         quit by itself after N frames (to run without a player)
//   --data DIR         directory holding the ball frame set (ball/info)
//   --font FILE        TrueType font of the panel (default: FreeSans)
//   --screenshot FILE  save the last frame shown as a BMP file
//   --check            on quitting, verify that the balls left the background
//                      as it was painted; exit status 3 if not
//
// Escape or the window's close button quits. Exit status 0 after a normal
// run, 1 when the display or the frame set cannot be had or the screenshot
// cannot be saved, 2 for bad arguments.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kor.h"

#ifndef BOUNCE_DATA_DIR
#define BOUNCE_DATA_DIR "data"
#endif

static const int SCREEN_W = 640;
static const int SCREEN_H = 480;
static const int SCREEN_BPP = 32;
static const int PANEL_H = 40;         // the panel strip at the top; balls stay below it
static const int PANEL_TEXT_X = 12;    // where the panel's line of text starts
static const int PANEL_TEXT_Y = 8;
static const int FONT_POINTS = 20;     // the panel's text size
static const int TILE = 40;            // side of the playfield's checkerboard squares
static const int BALLS = 8;
static const Uint32 FRAME_MS = 16;     // about 60 frames a second
static const long MAX_FRAMES = 1000000000L;  // the most --frames takes
static const char* DEFAULT_FONT = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";

struct Options {
    long frames = 0;                   // 0: run until the player quits
    std::string data = BOUNCE_DATA_DIR;
    std::string font = DEFAULT_FONT;
    std::string screenshot;            // empty: none
    bool check = false;
};

struct Ball {
    KOR_Sprite sprite;
    double x, y;                       // top-left corner, in pixels
    double vx, vy;                     // pixels per frame
};

// Start positions, velocities and animation speeds (pause factors) of the balls.
static const double START[BALLS][5] = {
    { 40, 60, 2.0, 1.5, 1.0 },
    { 300, 80, -3.5, 2.5, 0.5 },
    { 560, 100, -1.5, -3.0, 2.0 },
    { 100, 380, 4.5, -1.0, 0.75 },
    { 420, 300, -2.5, -4.0, 1.5 },
    { 250, 220, 1.0, 5.0, 1.25 },
    { 520, 400, -4.0, -2.0, 0.6 },
    { 160, 200, 3.0, -3.5, 1.75 },
};

static void usage()
{
    fprintf(stderr, "usage: bounce [--frames N] [--data DIR] [--font FILE] [--screenshot FILE] [--check]\n");
}

// Returns 0 with opt filled, or 2 for bad arguments (after a usage line).
static int parse_args(int argc, char* argv[], Options& opt)
{
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--frames" && has_value) {
            const char* text = argv[++i];
            char* end = NULL;
            errno = 0;
            long n = strtol(text, &end, 10);
            if (errno != 0 || end == text || *end != '\0' || n < 1 || n > MAX_FRAMES) {
                fprintf(stderr, "bounce: --frames wants a number from 1 to %ld, not '%s'\n", MAX_FRAMES, text);
                return 2;
            }
            opt.frames = n;
        } else if (arg == "--data" && has_value) {
            opt.data = argv[++i];
        } else if (arg == "--font" && has_value) {
            opt.font = argv[++i];
        } else if (arg == "--screenshot" && has_value) {
            opt.screenshot = argv[++i];
        } else if (arg == "--check") {
            opt.check = true;
        } else {
            usage();
            return 2;
        }
    }
    return 0;
}

// The playfield: a checkerboard below the panel. Painted once.
static void paint_background(SDL_Surface* screen)
{
    Uint32 dark = SDL_MapRGB(screen->format, 20, 30, 60);
    Uint32 light = SDL_MapRGB(screen->format, 30, 45, 85);
    for (int y = PANEL_H; y < SCREEN_H; y += TILE) {
        for (int x = 0; x < SCREEN_W; x += TILE) {
            SDL_Rect r = { (Sint16)x, (Sint16)y, (Uint16)TILE, (Uint16)TILE };
            SDL_FillRect(screen, &r, (((x + y - PANEL_H) / TILE) % 2) ? light : dark);
        }
    }
}

// The panel: cleared and written again whenever the count changes.
static void draw_panel(SDL_Surface* screen, KOR_Font& text, int collisions)
{
    SDL_Rect panel = { 0, 0, (Uint16)SCREEN_W, (Uint16)PANEL_H };
    SDL_FillRect(screen, &panel, SDL_MapRGB(screen->format, 60, 60, 60));
    char line[64];
    snprintf(line, sizeof line, "Collisions: %d", collisions);
    text.draw(line, screen, PANEL_TEXT_X, PANEL_TEXT_Y);
}

// Moves a ball by its velocity and turns it back at the playfield's edges.
static void move(Ball& b, int w, int h)
{
    const double max_x = SCREEN_W - w;
    const double min_y = PANEL_H;
    const double max_y = SCREEN_H - h;
    b.x += b.vx;
    b.y += b.vy;
    if (b.x < 0) {
        b.x = -b.x;
        b.vx = -b.vx;
    }
    if (b.x > max_x) {
        b.x = 2 * max_x - b.x;
        b.vx = -b.vx;
    }
    if (b.y < min_y) {
        b.y = 2 * min_y - b.y;
        b.vy = -b.vy;
    }
    if (b.y > max_y) {
        b.y = 2 * max_y - b.y;
        b.vy = -b.vy;
    }
    b.sprite.set((int)b.x, (int)b.y);
}

// Two balls of equal mass that approach each other swap their velocity
// components along the line between their centres.
static void rebound(Ball& a, Ball& b)
{
    double nx = b.x - a.x;
    double ny = b.y - a.y;
    double d = std::sqrt(nx * nx + ny * ny);
    if (d == 0) {
        return;
    }
    nx /= d;
    ny /= d;
    double closing = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
    if (closing <= 0) {
        return;  // already moving apart
    }
    a.vx -= closing * nx;
    a.vy -= closing * ny;
    b.vx += closing * nx;
    b.vy += closing * ny;
}

// Compares the playfield of the screen with the copy taken before the first
// ball was drawn. Returns 0, or 1 after a line naming the first pixel that differs.
static int compare_playfield(SDL_Surface* screen, SDL_Surface* painted)
{
    int result = 0;
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    if (SDL_MUSTLOCK(painted)) SDL_LockSurface(painted);
    const int bpp = screen->format->BytesPerPixel;
    for (int y = PANEL_H; y < SCREEN_H && result == 0; y++) {
        const Uint8* a = (const Uint8*)screen->pixels + y * screen->pitch;
        const Uint8* b = (const Uint8*)painted->pixels + y * painted->pitch;
        for (int x = 0; x < SCREEN_W; x++) {
            if (memcmp(a + x * bpp, b + x * bpp, bpp) != 0) {
                printf("bounce: ERROR the background differs at (%d, %d)\n", x, y);
                result = 1;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(painted)) SDL_UnlockSurface(painted);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    return result;
}

int main(int argc, char* argv[])
{
    Options opt;
    int status = parse_args(argc, argv, opt);
    if (status != 0) {
        return status;
    }

    // Initialise: the engine, the display, the frame set, the font, the balls.
    KOR_Engine engine;
    SDL_Surface* screen = NULL;
    engine.machine_target = KOR_MACHINE_GENERIC;
    engine.video_res_w = SCREEN_W;
    engine.video_res_h = SCREEN_H;
    engine.video_bpp = SCREEN_BPP;
    engine.audio_frequency = 44100;
    engine.audio_buffer = 2048;
    engine.audio_mode = AUDIO_S16LSB;
    engine.initialize(screen);
    if (screen == NULL) {
        printf("bounce: ERROR no display\n");
        return 1;
    }
    SDL_WM_SetCaption("KOR bounce", NULL);
    SDL_ShowCursor(SDL_DISABLE);

    std::string ball_dir = opt.data + "/ball";
    KOR_SpriteBase frames;
    if (frames.init(ball_dir.c_str()) != 0 || frames.frameCount() < 1) {
        printf("bounce: ERROR cannot load the ball frame set from %s\n", ball_dir.c_str());
        frames.free();
        engine.finalize();
        return 1;
    }

    KOR_Colors colors;
    KOR_Font text;
    if (text.LoadTTF(opt.font, FONT_POINTS) != 0) {
        printf("bounce: no font, the panel stays empty (try --font FILE)\n");
    }
    text.mode = TEXT_BLENDED;
    text.color = colors.white;

    paint_background(screen);
    SDL_Surface* painted = opt.check ? SDL_DisplayFormat(screen) : NULL;
    int collisions = 0;
    draw_panel(screen, text, collisions);

    Ball balls[BALLS];
    for (int i = 0; i < BALLS; i++) {
        balls[i].sprite.init(&frames, screen);
        balls[i].x = START[i][0];
        balls[i].y = START[i][1];
        balls[i].vx = START[i][2];
        balls[i].vy = START[i][3];
        balls[i].sprite.setSpeed((float)START[i][4]);
        balls[i].sprite.set((int)balls[i].x, (int)balls[i].y);
    }
    const int w = balls[0].sprite.getw();  // every ball shows the same frames
    const int h = balls[0].sprite.geth();
    bool touching[BALLS][BALLS] = {};

    // Loop: restore, update, save, draw, flip.
    long frame = 0;
    bool running = true;
    Uint32 next_tick = SDL_GetTicks() + FRAME_MS;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                running = false;
            }
        }

        for (int i = 0; i < BALLS; i++) {
            balls[i].sprite.clearBG();
        }
        for (int i = 0; i < BALLS; i++) {
            move(balls[i], w, h);
        }
        int before = collisions;
        for (int i = 0; i < BALLS; i++) {
            for (int j = i + 1; j < BALLS; j++) {
                bool hit = Sprite_Collide(balls[i].sprite, balls[j].sprite) == 1;
                if (hit && !touching[i][j]) {
                    collisions++;  // count a pair once per contact, not per frame
                }
                if (hit) {
                    rebound(balls[i], balls[j]);
                }
                touching[i][j] = hit;
            }
        }
        // Every ball saves its background before any is drawn, so each
        // buffer holds only the playfield and the restores never overlap
        // badly, whatever order they run in.
        for (int i = 0; i < BALLS; i++) {
            balls[i].sprite.updateBG();
        }
        for (int i = 0; i < BALLS; i++) {
            balls[i].sprite.draw();
        }
        if (collisions != before) {
            draw_panel(screen, text, collisions);
        }
        KOR_Present(screen);  // SDL_Flip, or the scaled logical display (KOR_PROFILE=miyoo)

        frame++;
        if (opt.frames > 0 && frame >= opt.frames) {
            running = false;
        }
        Uint32 now = SDL_GetTicks();
        if ((Sint32)(next_tick - now) > 0) {
            SDL_Delay(next_tick - now);
            next_tick += FRAME_MS;
        } else {
            next_tick = now + FRAME_MS;  // running late: do not try to catch up
        }
    }

    // Shut down.
    printf("bounce: %ld frame%s, %d collision%s\n", frame, frame == 1 ? "" : "s",
           collisions, collisions == 1 ? "" : "s");
    if (!opt.screenshot.empty() && SDL_SaveBMP(screen, opt.screenshot.c_str()) != 0) {
        printf("bounce: ERROR cannot save %s: %s\n", opt.screenshot.c_str(), SDL_GetError());
        status = 1;
    }
    if (painted != NULL) {
        for (int i = 0; i < BALLS; i++) {
            balls[i].sprite.clearBG();
        }
        if (compare_playfield(screen, painted) == 0) {
            printf("bounce: the background is as it was painted\n");
        } else {
            status = 3;
        }
        SDL_FreeSurface(painted);
    }
    for (int i = 0; i < BALLS; i++) {
        balls[i].sprite.free();
    }
    frames.free();
    text.free();
    engine.finalize();
    return status;
}
