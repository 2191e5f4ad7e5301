#include "engine_display.h"

#include <cstdlib>
#include <cstring>

#include "engine_log.h"

namespace {

KOR_Display g_display;
bool g_open = false;
// The desktop's size as SDL reported it before any display was opened
// (afterwards SDL reports the display's own size).
int g_desktop_w = 0, g_desktop_h = 0;

const int kMaxSize = 16383;
const long long kMaxPixels = KOR_DISPLAY_MAX_PIXELS;

// Whether a w by h surface of the display or the logical picture is within
// the pixel limit; logs the refusal of `operation` ("open", "resize") when
// not. `what` names the surface.
bool pixels_ok(long long w, long long h, const char* what, const char* operation)
{
    if (w * h <= kMaxPixels) return true;
    KOR_LogError("*KOR_Display.%s: ERROR the %s of %lldx%lld is %lld pixels, over the limit of %lld "
                 "(KOR_DISPLAY_MAX_PIXELS)\n",
                 operation, what, w, h, w * h, kMaxPixels);
    return false;
}

bool depth_ok(int bpp)
{
    return bpp == 0 || bpp == 8 || bpp == 15 || bpp == 16 || bpp == 24 || bpp == 32;
}

int tall(const KOR_DisplaySettings& s)
{
    return s.pixel_aspect == KOR_PIXEL_TALL ? 2 : 1;
}

int scale_of(const KOR_DisplaySettings& s)
{
    return s.scale < 1 ? 1 : s.scale;
}

// The window's size when the settings give none.
void window_size(const KOR_DisplaySettings& s, int* w, int* h)
{
    long long f = scale_of(s);
    long long ww = s.display_w > 0 ? s.display_w : s.logical_w * f;
    long long hh = s.display_h > 0 ? s.display_h : s.logical_h * f * tall(s);
    *w = ww > kMaxSize ? kMaxSize : (int)ww;
    *h = hh > kMaxSize ? kMaxSize : (int)hh;
}

void fullscreen_size(const KOR_DisplaySettings& s, int* w, int* h)
{
    if (s.display_w > 0 && s.display_h > 0) {
        *w = s.display_w;
        *h = s.display_h;
    } else if (g_desktop_w > 0 && g_desktop_h > 0) {
        *w = g_desktop_w;
        *h = g_desktop_h;
    } else {
        window_size(s, w, h);
    }
}

Uint32 open_flags(const KOR_DisplaySettings& s, bool fullscreen)
{
    Uint32 flags = SDL_SWSURFACE;
    if (fullscreen) flags |= SDL_FULLSCREEN;
    else if (s.resizable == 1) flags |= SDL_RESIZABLE;
    return flags;
}

bool same_format(const SDL_Surface* a, const SDL_Surface* b)
{
    const SDL_PixelFormat* fa = a->format;
    const SDL_PixelFormat* fb = b->format;
    return fa->BytesPerPixel == fb->BytesPerPixel && fa->Rmask == fb->Rmask && fa->Gmask == fb->Gmask &&
           fa->Bmask == fb->Bmask;
}

// Fills the display with the border colour and scales the whole picture
// onto it, then shows all of it (not counted as a flip of the game's).
void refresh(KOR_Display& d)
{
    if (!d.usable || d.logical == d.display) return;
    Uint32 border = SDL_MapRGB(d.display->format, (Uint8)(d.settings.border >> 16), (Uint8)(d.settings.border >> 8),
                               (Uint8)d.settings.border);
    SDL_FillRect(d.display, NULL, border);
    KOR_ScaleRect(d.logical, d.display, d.map, NULL, NULL);
    SDL_UpdateRect(d.display, 0, 0, 0, 0);
}

// Fits the picture onto the display as it is now.
void refit(KOR_Display& d)
{
    KOR_DisplayFit(d.settings, d.display->w, d.display->h, &d.map);
    d.scale_x = d.map.dst_w % d.map.src_w == 0 ? d.map.dst_w / d.map.src_w : 0;
    d.scale_y = d.map.dst_h % d.map.src_h == 0 ? d.map.dst_h / d.map.src_h : 0;
    if (d.scale_x == 0 || d.scale_y == 0) d.scale_x = d.scale_y = 0;
}

// Opens the display at w by h, windowed or fullscreen, for the open logical
// surface; opens the display it had again when SDL cannot.
bool reopen(KOR_Display& d, int w, int h, bool fullscreen, const char* operation)
{
    const int old_w = d.display->w, old_h = d.display->h;
    const bool old_fullscreen = d.fullscreen == 1;
    SDL_Surface* display = SDL_SetVideoMode(w, h, d.settings.bpp, open_flags(d.settings, fullscreen));
    bool ok = display != NULL;
    if (!ok) {
        KOR_LogError("*KOR_Display.%s: Warning: cannot open a %ix%i %s: %s\n", operation, w, h,
                     fullscreen ? "fullscreen display" : "window", SDL_GetError());
        display = SDL_SetVideoMode(old_w, old_h, d.settings.bpp, open_flags(d.settings, old_fullscreen));
        fullscreen = old_fullscreen;
        if (display == NULL) {
            KOR_LogError("*KOR_Display.%s: ERROR the display is lost: %s\n", operation, SDL_GetError());
            d.display = NULL;
            d.usable = 0;
            return false;
        }
    }
    d.display = display;
    d.fullscreen = fullscreen ? 1 : 0;
    if (!fullscreen) {
        d.window_w = display->w;
        d.window_h = display->h;
    }
    if (!same_format(display, d.logical)) {
        KOR_LogError("*KOR_Display.%s: ERROR the new display has another pixel format; nothing is presented\n",
                     operation);
        d.usable = 0;
        return false;
    }
    d.usable = 1;
    refit(d);
    refresh(d);
    return ok;
}

void log_open(const KOR_Display& d)
{
    const SDL_Surface* s = d.logical;
    if (d.logical == d.display) {
        KOR_Log("*KOR_Display.open: logical %ix%ix%i, scaled by the display itself\n", s->w, s->h,
                s->format->BitsPerPixel);
        return;
    }
    char scale[32];
    if (d.scale_x > 0) snprintf(scale, sizeof scale, "scale %ix%i", d.scale_x, d.scale_y);
    else snprintf(scale, sizeof scale, "any ratio");
    KOR_Log("*KOR_Display.open: logical %ix%ix%i on a %ix%i %s, picture %ix%i at %i,%i, %s\n", s->w, s->h,
            s->format->BitsPerPixel, d.display->w, d.display->h, d.fullscreen ? "fullscreen display" : "window",
            d.map.dst_w, d.map.dst_h, d.map.dst_x, d.map.dst_y, scale);
}

// Maps a display position to the picture, held to its edges.
bool to_logical(const KOR_Display& d, int x, int y, int* lx, int* ly)
{
    const KOR_ScaleMap& m = d.map;
    // Wide: a position anywhere in the int range, less the picture's
    // offset, may pass it.
    const long long dx = (long long)x - m.dst_x, dy = (long long)y - m.dst_y;
    bool inside = dx >= 0 && dy >= 0 && dx < m.dst_w && dy < m.dst_h;
    long long px = dx * m.src_w;
    long long py = dy * m.src_h;
    long long sx = px < 0 ? 0 : px / m.dst_w;
    long long sy = py < 0 ? 0 : py / m.dst_h;
    if (sx >= m.src_w) sx = m.src_w - 1;
    if (sy >= m.src_h) sy = m.src_h - 1;
    *lx = (int)sx;
    *ly = (int)sy;
    return inside;
}

// A logical display that scales (not one the display scales by itself).
bool scaling()
{
    return g_open && g_display.logical != g_display.display;
}

}  // namespace

void KOR_DisplayHints()
{
    // sdl12-compat reports a patch level of 50 and more (SDL 1.2.50 ...).
    if (SDL_Linked_Version()->patch < 50) return;
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

int KOR_DisplayFit(const KOR_DisplaySettings& settings, int w, int h, KOR_ScaleMap* map)
{
    const long long lw = settings.logical_w, lh = settings.logical_h;
    if (lw < 1 || lh < 1 || w < 1 || h < 1 || map == NULL) return 1;
    const long long ay = tall(settings);
    long long fx = 0, fy = 0;
    int mode = settings.scale_mode;
    if (mode == KOR_SCALE_FIXED) {
        long long f = scale_of(settings);
        if (lw * f <= w && lh * f * ay <= h) fx = f, fy = f * ay;
        else mode = KOR_SCALE_INTEGER;
    }
    if (mode == KOR_SCALE_INTEGER) {
        long long f = w / lw < h / (lh * ay) ? w / lw : h / (lh * ay);
        if (f >= 1) fx = f, fy = f * ay;
    }
    long long ow, oh;
    if (fx > 0) {
        ow = lw * fx;
        oh = lh * fy;
    } else {
        // As large as fits with the picture's own shape.
        const long long pw = lw, ph = lh * ay;
        if ((long long)w * ph <= (long long)h * pw) {
            ow = w;
            oh = (long long)w * ph / pw;
        } else {
            oh = h;
            ow = (long long)h * pw / ph;
        }
        if (ow < 1) ow = 1;
        if (oh < 1) oh = 1;
    }
    map->src_w = (int)lw;
    map->src_h = (int)lh;
    map->dst_w = (int)ow;
    map->dst_h = (int)oh;
    map->dst_x = (int)((w - ow) / 2);
    map->dst_y = (int)((h - oh) / 2);
    return 0;
}

namespace {

// Whether the settings are in range; an ERROR line when not.
bool settings_ok(const KOR_DisplaySettings& s)
{
    if (s.logical_w < 1 || s.logical_w > kMaxSize || s.logical_h < 1 || s.logical_h > kMaxSize ||
        s.display_w < 0 || s.display_w > kMaxSize || s.display_h < 0 || s.display_h > kMaxSize ||
        !depth_ok(s.bpp) || s.scale < 0 || s.scale > 64 || s.scale_mode < KOR_SCALE_INTEGER ||
        s.scale_mode > KOR_SCALE_ASPECT || (s.pixel_aspect != KOR_PIXEL_SQUARE && s.pixel_aspect != KOR_PIXEL_TALL)) {
        KOR_LogError("*KOR_Display.open: ERROR settings out of range: logical %ix%ix%i (sizes 1 to %i; depth 0, "
                     "8, 15, 16, 24 or 32), display %ix%i (0 to %i), scale mode %i (0 to 2), scale %i (0 to 64), "
                     "pixel aspect %i (0 or 1)\n",
                     s.logical_w, s.logical_h, s.bpp, kMaxSize, s.display_w, s.display_h, kMaxSize, s.scale_mode,
                     s.scale, s.pixel_aspect);
        return false;
    }
    return true;
}

// A display that scales by itself: opened at the logical size with the
// settings' flags, and the logical surface itself.
bool open_scaled_by_display(KOR_Display& d)
{
    const KOR_DisplaySettings& s = d.settings;
    // The logical picture is the display (its pixels checked before).
    SDL_Surface* display = SDL_SetVideoMode(s.logical_w, s.logical_h, s.bpp, s.flags);
    if (display == NULL) {
        KOR_LogError("*KOR_Display.open: ERROR cannot open a %ix%ix%i display: %s\n", s.logical_w, s.logical_h,
                     s.bpp, SDL_GetError());
        return false;
    }
    SDL_FillRect(display, NULL, 0);
    d.display = d.logical = display;
    d.usable = 1;
    d.settings.display_w = display->w;
    d.settings.display_h = display->h;
    refit(d);
    return true;
}

// A window or the whole screen, and a logical surface of its pixel format
// that presenting scales onto it.
bool open_scaled(KOR_Display& d, const KOR_DisplaySettings& s)
{
    int w, h;
    if (s.fullscreen == 1) fullscreen_size(s, &w, &h);
    else window_size(s, &w, &h);
    window_size(s, &d.window_w, &d.window_h);
    if (!pixels_ok(w, h, "display", "open")) return false;
    SDL_Surface* display = SDL_SetVideoMode(w, h, d.settings.bpp, open_flags(s, s.fullscreen == 1));
    if (display == NULL) {
        KOR_LogError("*KOR_Display.open: ERROR cannot open a %ix%ix%i display: %s\n", w, h, d.settings.bpp,
                     SDL_GetError());
        return false;
    }
    const SDL_PixelFormat* f = display->format;
    SDL_Surface* logical = SDL_CreateRGBSurface(SDL_SWSURFACE, s.logical_w, s.logical_h, f->BitsPerPixel,
                                                f->Rmask, f->Gmask, f->Bmask, 0);
    if (logical == NULL) {
        KOR_LogError("*KOR_Display.open: ERROR cannot make the %ix%i logical surface: %s\n", s.logical_w,
                     s.logical_h, SDL_GetError());
        return false;
    }
    if (f->palette != NULL && logical->format->palette != NULL)
        SDL_SetColors(logical, f->palette->colors, 0, f->palette->ncolors);
    d.display = display;
    d.logical = logical;
    d.fullscreen = s.fullscreen == 1 ? 1 : 0;
    if (!d.fullscreen) {
        d.window_w = display->w;
        d.window_h = display->h;
    }
    d.usable = 1;
    refit(d);
    if (s.scale_mode == KOR_SCALE_FIXED && (d.scale_x != scale_of(s) || d.scale_y != scale_of(s) * tall(s)))
        KOR_LogError("*KOR_Display.open: Warning: scale %i does not fit a %ix%i display; using the largest "
                     "that fits\n", scale_of(s), display->w, display->h);
    refresh(d);
    return true;
}

}  // namespace

SDL_Surface* KOR_DisplayOpen(const KOR_DisplaySettings& settings)
{
    KOR_DisplayClose();
    const KOR_DisplaySettings& s = settings;
    if (!settings_ok(s)) return NULL;
    if (!pixels_ok(s.logical_w, s.logical_h, "logical picture", "open")) return NULL;
    KOR_DisplayHints();
    if (SDL_GetVideoSurface() == NULL && g_desktop_w == 0) {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        if (info != NULL && info->current_w > 0 && info->current_h > 0) {
            g_desktop_w = info->current_w;
            g_desktop_h = info->current_h;
        }
    }

    KOR_Display d;
    memset(&d, 0, sizeof d);
    d.settings = s;
    // Classic SDL 1.2's dummy video driver gives a 15-bit display one byte a
    // pixel and overruns it; 16 bits have the same pixel size.
    char driver[32] = "";
    if (s.bpp == 15 && SDL_Linked_Version()->patch < 50 && SDL_VideoDriverName(driver, sizeof driver) != NULL &&
        strcmp(driver, "dummy") == 0) {
        KOR_LogError("*KOR_Display.open: Warning: SDL's dummy video driver cannot hold 15 bits per pixel; using 16\n");
        d.settings.bpp = 16;
    }
    d.desktop_w = g_desktop_w;
    d.desktop_h = g_desktop_h;
    if (!(s.scales_itself == 1 ? open_scaled_by_display(d) : open_scaled(d, s))) return NULL;
    g_display = d;
    g_open = true;
    log_open(g_display);
    return g_display.logical;
}

const KOR_Display* KOR_DisplayCurrent()
{
    return g_open ? &g_display : NULL;
}

void KOR_DisplayClose()
{
    if (!g_open) return;
    if (g_display.logical != g_display.display) SDL_FreeSurface(g_display.logical);
    memset(&g_display, 0, sizeof g_display);
    g_open = false;
}

int KOR_Present(SDL_Surface* screen)
{
    if (screen == NULL) {
        KOR_LogError("*KOR_Present: ERROR no surface to present\n");
        return 1;
    }
    if (scaling() && screen == g_display.logical) {
        KOR_Display& d = g_display;
        if (!d.usable) return 1;
        KOR_ScaleRect(d.logical, d.display, d.map, NULL, NULL);
        return SDL_Flip(d.display) == 0 ? 0 : 1;
    }
    return SDL_Flip(screen) == 0 ? 0 : 1;
}

int KOR_PresentRects(SDL_Surface* screen, int count, const SDL_Rect* rects)
{
    if (screen == NULL || count < 0 || (rects == NULL && count > 0)) {
        KOR_LogError("*KOR_PresentRects: ERROR nothing to present: surface %s, %i rectangles%s\n",
                     screen == NULL ? "null" : "given", count, rects == NULL ? " (null)" : "");
        return 1;
    }
    if (count == 0) return 0;
    if (!(scaling() && screen == g_display.logical)) {
        SDL_UpdateRects(screen, count, const_cast<SDL_Rect*>(rects));
        return 0;
    }
    KOR_Display& d = g_display;
    if (!d.usable) return 1;
    // Batches on the stack: no allocation per frame.
    SDL_Rect out[64];
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (KOR_ScaleRect(d.logical, d.display, d.map, &rects[i], &out[n]) == 0) n++;
        if (n == 64 || (n > 0 && i == count - 1)) {
            SDL_UpdateRects(d.display, n, out);
            n = 0;
        }
    }
    return 0;
}

int KOR_DisplayToLogical(int x, int y, int* lx, int* ly)
{
    if (!scaling()) return 0;
    int ax, ay;
    bool inside = to_logical(g_display, x, y, &ax, &ay);
    if (lx != NULL) *lx = ax;
    if (ly != NULL) *ly = ay;
    return inside ? 1 : 0;
}

Uint8 KOR_GetMouseState(int* x, int* y)
{
    int mx = 0, my = 0;
    Uint8 buttons = SDL_GetMouseState(&mx, &my);
    KOR_DisplayToLogical(mx, my, &mx, &my);
    if (x != NULL) *x = mx;
    if (y != NULL) *y = my;
    return buttons;
}

int KOR_DisplayResize(int w, int h)
{
    if (!scaling() || g_display.display == NULL) {
        KOR_LogError("*KOR_Display.resize: ERROR no scaled logical display is open\n");
        return 1;
    }
    if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) {
        KOR_LogError("*KOR_Display.resize: ERROR size %ix%i out of range (1 to %i)\n", w, h, kMaxSize);
        return 1;
    }
    if (!pixels_ok(w, h, "display", "resize")) return 1;
    return reopen(g_display, w, h, g_display.fullscreen == 1, "resize") ? 0 : 1;
}

int KOR_DisplayToggleFullscreen()
{
    if (!scaling() || g_display.display == NULL) {
        KOR_LogError("*KOR_Display.toggleFullscreen: Warning: no scaled logical display is open\n");
        return 1;
    }
    KOR_Display& d = g_display;
    int w, h;
    if (d.fullscreen) {
        w = d.window_w;
        h = d.window_h;
    } else {
        fullscreen_size(d.settings, &w, &h);
    }
    if (!pixels_ok(w, h, "display", "toggleFullscreen")) return 1;
    return reopen(d, w, h, !d.fullscreen, "toggleFullscreen") ? 0 : 1;
}

int KOR_DisplayEvent(SDL_Event* event)
{
    if (event == NULL || !scaling() || g_display.display == NULL) return 0;
    KOR_Display& d = g_display;
    switch (event->type) {
    case SDL_VIDEORESIZE:
        if (d.fullscreen || d.settings.resizable != 1) return 1;
        KOR_DisplayResize(event->resize.w, event->resize.h);
        return 1;
    case SDL_KEYDOWN:
        if ((event->key.keysym.sym == SDLK_RETURN || event->key.keysym.sym == SDLK_KP_ENTER) &&
            (event->key.keysym.mod & KMOD_ALT) != 0 && d.settings.no_fullscreen_key != 1) {
            KOR_DisplayToggleFullscreen();
            return 1;
        }
        return 0;
    case SDL_MOUSEMOTION: {
        int lx, ly;
        to_logical(d, event->motion.x, event->motion.y, &lx, &ly);
        event->motion.xrel = (Sint16)(lx - d.mouse_x);
        event->motion.yrel = (Sint16)(ly - d.mouse_y);
        event->motion.x = (Uint16)lx;
        event->motion.y = (Uint16)ly;
        d.mouse_x = lx;
        d.mouse_y = ly;
        return 0;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int lx, ly;
        to_logical(d, event->button.x, event->button.y, &lx, &ly);
        event->button.x = (Uint16)lx;
        event->button.y = (Uint16)ly;
        return 0;
    }
    default:
        return 0;
    }
}
