#include "screens.h"

#include <cstdio>

#include "base/kor.h"

extern SDL_Surface* screen;
extern KOR_Engine main_engine;
extern KOR_Colors gamecolor;

// Raw pixel value the screens are cleared with between pictures.
#define SCREEN_FILL 0x10000

// SCREEN_FILL as a pixel of the display: whole in 3 or 4 bytes per pixel,
// cut to the low 16 bits on a display of 2 (the handheld's 16 bits per
// pixel: 0). Classic SDL 1.2 cuts the value so itself; sdl12-compat would
// spread the 32-bit value over two neighbouring pixels, striping the screen.
static Uint32 screen_fill(const SDL_Surface* display)
{
    int bytes = display->format->BytesPerPixel;
    return bytes >= 3 ? (Uint32)SCREEN_FILL : (Uint32)SCREEN_FILL & ((1u << (8 * bytes)) - 1);
}

// How long the logo and the credit stay on screen, and one spiral pass.
#define LOGO_MS 1500
#define CREDIT_MS 1500
#define SPIRAL_PASS_MS 60

// The spiral plays until this many passes have shown its last frame.
#define SPIRAL_LAST_FRAME_PASSES 4

// Where the spiral stands on the generic target's 800x600 display.
#define SPIRAL_X 400
#define SPIRAL_Y 200

// Where the spiral stands on any other target: centred on the display by
// its first frame (never left of or above the display's corner), since the
// handheld's 320x240 display would not show (400, 200).
static void spiral_centred(const KOR_SpriteBase& frames, const SDL_Surface* display, int* x, int* y)
{
    *x = (display->w - frames.mW) / 2;
    *y = (display->h - frames.mH) / 2;
    if (*x < 0) *x = 0;
    if (*y < 0) *y = 0;
}

void game_start()
{
    KOR_Font text;
    KOR_Surface logo;
    KOR_Sprite spirals;
    KOR_SpriteBase spiralsbase;
    int j;

    // Without a display every screen only waits out its time: nothing is
    // drawn, filled or flipped, and the spiral, whose length depends on the
    // frames it draws, is left out.
    if (screen == NULL) {
        printf("*game_start: ERROR no display surface: nothing is drawn and the spiral is skipped\n");
    }

    // The credit font.
    if (main_engine.machine_target == KOR_MACHINE_GENERIC) {
        text.size = 62;
        text.x = 32;
        text.y = 100;
    } else {
        text.size = 24;
        text.x = 13;
        text.y = 4;
    }
    text.filename = "fonts/FreeSans.ttf";
    text.mode = TEXT_BLENDED;
    text.color = gamecolor.white;
    text.LoadTTF();

    // Logo screen.
    logo.x = 0;
    logo.y = 0;
    logo.LoadIMG("2d/images/corvantis_games_logo.png");
    if (screen != NULL) {
        logo.draw(screen);
        KOR_Present(screen);
    }
    SDL_Delay(LOGO_MS);
    if (screen != NULL) {
        SDL_FillRect(screen, NULL, screen_fill(screen));
    }

    // Credit screen. It is not cleared afterwards: the first spiral pass is
    // drawn over what it left.
    if (screen != NULL) {
        text.draw("A techdemo made by", screen);
        text.draw("the KOR developers", screen, text.x + 54, text.y + 62);
        KOR_Present(screen);
    }
    SDL_Delay(CREDIT_MS);

    if (screen == NULL) {
        return;
    }

    // Spiral screen. A frame set that failed to load, wholly or in part, or
    // holds no frame is not shown: its last frame might never come round.
    int status = spiralsbase.init("2d/sprites/espiral");
    if (status != 0 || spiralsbase.mNumframes <= 0) {
        printf("*game_start: ERROR the spiral frames did not load, skipping the spiral\n");
        return;
    }
    spirals.init(&spiralsbase, screen);
    int spiral_x = SPIRAL_X, spiral_y = SPIRAL_Y;
    if (main_engine.machine_target != KOR_MACHINE_GENERIC) {
        spiral_centred(spiralsbase, screen, &spiral_x, &spiral_y);
    }
    spirals.xset(spiral_x);
    spirals.yset(spiral_y);
    spirals.setFrame(0);
    spirals.setSpeed(1.0);
    spirals.startAnim();

    // One pass: draw (which may step the frame), show, clear, wait, and
    // count the pass when it showed the last frame.
    j = 0;
    while (j < SPIRAL_LAST_FRAME_PASSES) {
        spirals.draw();
        KOR_Present(screen);
        SDL_FillRect(screen, NULL, screen_fill(screen));
        SDL_Delay(SPIRAL_PASS_MS);
        if (spirals.getFrame() + 1 == spiralsbase.mNumframes) {
            j++;
        }
    }

    // The logo image, the font, the frames and the sprite's background
    // buffer stay loaded until the process ends.
}
