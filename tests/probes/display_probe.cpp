// Opens a resizable logical display (37x23 at 16 or 32 bits, 3x, with a
// border) on whatever video driver SDL_VIDEODRIVER names, then resizes the
// window, toggles fullscreen by Alt+Enter through KOR_Input and back, and
// after each step checks that the display shows the logical picture, fitted
// anew, and that the logical surface was not changed. Prints one line per
// step ("probe: ok ..." or "probe: FAILED ...") and exits with 0 when all
// passed. Argument: the depth (16 or 32).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_input.h"
#include "engine/machine_gp2x.h"
#include "engine/engine_display.h"

namespace {

Uint32 get(SDL_Surface* s, int x, int y)
{
    const Uint8* p = (const Uint8*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    memcpy(&v, p, s->format->BytesPerPixel);
    return v;
}

std::vector<Uint32> copy(SDL_Surface* s)
{
    std::vector<Uint32> v;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) v.push_back(get(s, x, y));
    return v;
}

int failures = 0;

void check(const char* step, SDL_Surface* logical, const std::vector<Uint32>& drawn)
{
    const KOR_Display* d = KOR_DisplayCurrent();
    if (d == NULL || d->display == NULL || d->logical != logical) {
        printf("probe: FAILED %s: the display or the logical surface is gone\n", step);
        failures++;
        return;
    }
    SDL_Surface* s = d->display;
    const KOR_ScaleMap& m = d->map;
    Uint32 border = SDL_MapRGB(s->format, 0x20, 0x40, 0x60);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    long bad = 0;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            Uint32 want = border;
            if (x >= m.dst_x && y >= m.dst_y && x < m.dst_x + m.dst_w && y < m.dst_y + m.dst_h)
                want = get(logical, (x - m.dst_x) * m.src_w / m.dst_w, (y - m.dst_y) * m.src_h / m.dst_h);
            bad += get(s, x, y) != want;
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    bool same = copy(logical) == drawn;
    if (bad != 0 || !same) {
        printf("probe: FAILED %s: %ld display pixels differ%s\n", step, bad, same ? "" : ", the logical surface changed");
        failures++;
        return;
    }
    printf("probe: ok %s: %ix%i%s, picture %ix%i at %i,%i\n", step, s->w, s->h, d->fullscreen ? " fullscreen" : "",
           m.dst_w, m.dst_h, m.dst_x, m.dst_y);
}

void push_key(SDLKey key, SDLMod mod, bool down)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

}  // namespace

int main(int argc, char* argv[])
{
    int bpp = argc > 1 ? atoi(argv[1]) : 32;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        printf("probe: no video: %s\n", SDL_GetError());
        return 2;
    }
    KOR_DisplaySettings s;
    memset(&s, 0, sizeof s);
    s.logical_w = 37;
    s.logical_h = 23;
    s.bpp = bpp;
    s.scale = 3;
    s.resizable = 1;
    s.border = 0x204060;
    SDL_Surface* logical = KOR_DisplayOpen(s);
    if (logical == NULL) return 2;
    for (int y = 0; y < logical->h; y++)
        for (int x = 0; x < logical->w; x++) {
            SDL_Rect r = {(Sint16)x, (Sint16)y, 1, 1};
            SDL_FillRect(logical, &r, SDL_MapRGB(logical->format, (Uint8)(x * 7), (Uint8)(y * 11), (Uint8)(x ^ y)));
        }
    std::vector<Uint32> drawn = copy(logical);
    KOR_Present(logical);
    check("opened", logical, drawn);

    // The window resized (as the window manager reports it): 4x fits.
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 170;
    e.resize.h = 120;
    SDL_PushEvent(&e);
    KOR_Input input;
    input.poll();
    check("resized", logical, drawn);

    // Alt+Enter: fullscreen at the desktop's size, then back to the window.
    push_key(SDLK_RETURN, KMOD_LALT, true);
    push_key(SDLK_RETURN, KMOD_LALT, false);
    input.poll();
    if (input.held(GP2X_BUTTON_START) || input.pressed(GP2X_BUTTON_START)) {
        printf("probe: FAILED Alt+Enter pressed START\n");
        failures++;
    }
    check("fullscreen", logical, drawn);
    if (KOR_DisplayCurrent()->fullscreen != 1) {
        printf("probe: FAILED not fullscreen after Alt+Enter\n");
        failures++;
    }
    KOR_Present(logical);
    check("presented fullscreen", logical, drawn);
    push_key(SDLK_RETURN, KMOD_RALT, true);
    input.poll();
    check("windowed again", logical, drawn);
    KOR_DisplayClose();
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
