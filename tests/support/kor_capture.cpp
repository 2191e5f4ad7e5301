// Screen capture and virtual clock for a program that uses SDL 1.2, loaded
// with LD_PRELOAD (the program needs no change and no special link). It
// wraps SDL calls and passes each on to SDL's own function:
//
//   SDL_SetVideoMode  records the mode; hides the mouse cursor so it is not
//                     drawn into the display; KOR_CAPTURE_NO_VIDEO=1 makes
//                     it fail instead
//   SDL_Flip          saves the display as it is about to be shown
//   SDL_FillRect      records fills of the display
//   SDL_UpperBlit,    record blits onto the display (SDL_BlitSurface, and
//   SDL_LowerBlit     the toolkit's blits of blocks it has clipped)
//   SDL_GetTicks,     with KOR_CAPTURE_CLOCK=MS: a virtual clock starting at
//   SDL_Delay         MS that only SDL_Delay moves, so a run takes no real
//                     time. It serves the program's main thread only: SDL's
//                     own threads (audio) keep the real clock.
//
// Settings, all from the environment:
//   KOR_CAPTURE_DIR     where the event log ("events") and the saved screens
//                       go; nothing is written without it
//   KOR_CAPTURE_FLIPS   which flips to save: "all", or a comma list of flip
//                       numbers counted from 1, each optionally "=name"
//                       (for example "1=logo,2=credit,6=spiral")
//   KOR_CAPTURE_FORMAT  "png" (default) or "raw": a text line
//                       "KORRAW w h rmask gmask bmask\n" followed by w*h
//                       32-bit pixel values in the display's own format
// Unnamed screens are saved as flip-NNN.png or flip-NNN.raw.
//
// The event log has one line per event of the main thread:
//   video WxHxBPP | video failed
//   fill 0xVALUE [at X,Y WxH]
//   blit WxH at X,Y
//   flip N at TICKS
//   delay MS
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "internal/video_blit.h"
#include "support/png_file.h"

namespace {

struct Capture {
    bool ready = false;
    std::string dir;
    bool all_flips = false;
    std::map<int, std::string> flips;  // flip number -> name ("" for the default)
    bool raw = false;
    bool virtual_clock = false;
    Uint32 clock_ms = 0;
    bool no_video = false;
    SDL_Surface* display = NULL;
    int flip_count = 0;
    FILE* events = NULL;
    bool events_failed = false;
};

Capture& capture()
{
    static Capture c;
    return c;
}

bool on_main_thread()
{
    return (pid_t)syscall(SYS_gettid) == getpid();
}

void parse_flips(Capture& c, const char* flips)
{
    if (flips == NULL) return;
    if (strcmp(flips, "all") == 0) {
        c.all_flips = true;
        return;
    }
    std::string s = flips;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t end = s.find(',', pos);
        if (end == std::string::npos) end = s.size();
        std::string item = s.substr(pos, end - pos);
        size_t eq = item.find('=');
        int n = atoi(item.substr(0, eq).c_str());
        if (n > 0) c.flips[n] = eq == std::string::npos ? "" : item.substr(eq + 1);
        pos = end + 1;
    }
}

Capture& settings()
{
    Capture& c = capture();
    if (c.ready) return c;
    c.ready = true;
    const char* dir = getenv("KOR_CAPTURE_DIR");
    if (dir != NULL && dir[0] != '\0') c.dir = dir;
    parse_flips(c, getenv("KOR_CAPTURE_FLIPS"));
    const char* format = getenv("KOR_CAPTURE_FORMAT");
    c.raw = format != NULL && strcmp(format, "raw") == 0;
    const char* clock = getenv("KOR_CAPTURE_CLOCK");
    if (clock != NULL && clock[0] != '\0') {
        c.virtual_clock = true;
        c.clock_ms = (Uint32)strtoul(clock, NULL, 10);
    }
    const char* no_video = getenv("KOR_CAPTURE_NO_VIDEO");
    c.no_video = no_video != NULL && strcmp(no_video, "1") == 0;
    return c;
}

void event(const char* format, ...) __attribute__((format(printf, 1, 2)));
void event(const char* format, ...)
{
    Capture& c = settings();
    if (c.dir.empty() || !on_main_thread()) return;
    // Opened at the first event, so that a program this one starts in its
    // place (with the library still preloaded) and that makes no SDL call
    // leaves the log alone.
    if (c.events == NULL && !c.events_failed) {
        c.events = fopen((c.dir + "/events").c_str(), "w");
        c.events_failed = c.events == NULL;
        if (c.events_failed) fprintf(stderr, "kor_capture: cannot write %s/events\n", c.dir.c_str());
    }
    if (c.events == NULL) return;
    va_list args;
    va_start(args, format);
    vfprintf(c.events, format, args);
    va_end(args);
    fputc('\n', c.events);
    fflush(c.events);
}

// The function of the same name in the next library (SDL itself).
void* next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (f == NULL) {
        fprintf(stderr, "kor_capture: %s not found\n", name);
        abort();
    }
    return f;
}

Uint32 read_pixel(SDL_Surface* s, int x, int y)
{
    const int bpp = s->format->BytesPerPixel;
    return KOR_PixelValue((const Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * bpp, bpp);
}

void save_screen(SDL_Surface* s, const std::string& name)
{
    Capture& c = settings();
    std::string path = c.dir + "/" + name + (c.raw ? ".raw" : ".png");
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    bool ok = false;
    if (c.raw) {
        FILE* f = fopen(path.c_str(), "wb");
        if (f != NULL) {
            fprintf(f, "KORRAW %d %d %u %u %u\n", s->w, s->h, s->format->Rmask, s->format->Gmask,
                    s->format->Bmask);
            std::vector<Uint32> row((size_t)s->w);
            ok = true;
            for (int y = 0; y < s->h && ok; y++) {
                for (int x = 0; x < s->w; x++) row[(size_t)x] = read_pixel(s, x, y);
                ok = fwrite(row.data(), sizeof(Uint32), row.size(), f) == row.size();
            }
            if (fclose(f) != 0) ok = false;
        }
    } else {
        std::vector<unsigned char> rgb;
        rgb.reserve((size_t)s->w * s->h * 3);
        for (int y = 0; y < s->h; y++) {
            for (int x = 0; x < s->w; x++) {
                Uint8 r, g, b;
                SDL_GetRGB(read_pixel(s, x, y), s->format, &r, &g, &b);
                rgb.push_back(r);
                rgb.push_back(g);
                rgb.push_back(b);
            }
        }
        ok = kor_support::write_png(path, s->w, s->h, 3, rgb.data());
    }
    if (locked) SDL_UnlockSurface(s);
    if (!ok) fprintf(stderr, "kor_capture: cannot write %s\n", path.c_str());
}

// Reads the settings once, on the main thread, before the program's main
// runs and before SDL starts any thread of its own.
__attribute__((constructor)) void read_settings()
{
    settings();
}

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    typedef SDL_Surface* (*Fn)(int, int, int, Uint32);
    static Fn real = (Fn)next("SDL_SetVideoMode");
    Capture& c = settings();
    if (c.no_video) {
        SDL_SetError("display switched off by kor_capture");
        event("video failed");
        return NULL;
    }
    SDL_Surface* s = real(width, height, bpp, flags);
    if (s == NULL) {
        event("video failed");
        return NULL;
    }
    c.display = s;
    SDL_ShowCursor(SDL_DISABLE);
    event("video %dx%dx%d", s->w, s->h, s->format->BitsPerPixel);
    return s;
}

int SDL_Flip(SDL_Surface* s)
{
    typedef int (*Fn)(SDL_Surface*);
    static Fn real = (Fn)next("SDL_Flip");
    Capture& c = settings();
    if (on_main_thread()) {
        c.flip_count++;
        event("flip %d at %u", c.flip_count, SDL_GetTicks());
        auto named = c.flips.find(c.flip_count);
        if (!c.dir.empty() && s != NULL && (c.all_flips || named != c.flips.end())) {
            std::string name;
            if (named != c.flips.end()) name = named->second;
            if (name.empty()) {
                char buf[32];
                snprintf(buf, sizeof buf, "flip-%03d", c.flip_count);
                name = buf;
            }
            save_screen(s, name);
        }
    }
    return real(s);
}

int SDL_FillRect(SDL_Surface* dst, SDL_Rect* rect, Uint32 color)
{
    typedef int (*Fn)(SDL_Surface*, SDL_Rect*, Uint32);
    static Fn real = (Fn)next("SDL_FillRect");
    Capture& c = settings();
    if (dst != NULL && dst == c.display) {
        if (rect == NULL) event("fill 0x%x", color);
        else event("fill 0x%x at %d,%d %ux%u", color, rect->x, rect->y, rect->w, rect->h);
    }
    return real(dst, rect, color);
}

// Blits onto the display, through either entry: the toolkit hands blocks it
// has clipped to SDL_LowerBlit, and SDL's upper blit may call the lower one
// in turn, which then is not recorded again.
static int g_in_upper_blit = 0;

static void record_blit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    Capture& c = settings();
    if (dst != NULL && dst == c.display && src != NULL) {
        int w = srcrect != NULL ? srcrect->w : src->w;
        int h = srcrect != NULL ? srcrect->h : src->h;
        int x = dstrect != NULL ? dstrect->x : 0;
        int y = dstrect != NULL ? dstrect->y : 0;
        event("blit %dx%d at %d,%d", w, h, x, y);
    }
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    typedef int (*Fn)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
    static Fn real = (Fn)next("SDL_UpperBlit");
    record_blit(src, srcrect, dst, dstrect);
    g_in_upper_blit++;
    int rc = real(src, srcrect, dst, dstrect);
    g_in_upper_blit--;
    return rc;
}

int SDL_LowerBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    typedef int (*Fn)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
    static Fn real = (Fn)next("SDL_LowerBlit");
    if (g_in_upper_blit == 0) record_blit(src, srcrect, dst, dstrect);
    return real(src, srcrect, dst, dstrect);
}

Uint32 SDL_GetTicks(void)
{
    typedef Uint32 (*Fn)(void);
    static Fn real = (Fn)next("SDL_GetTicks");
    Capture& c = settings();
    if (c.virtual_clock && on_main_thread()) return c.clock_ms;
    return real();
}

void SDL_Delay(Uint32 ms)
{
    typedef void (*Fn)(Uint32);
    static Fn real = (Fn)next("SDL_Delay");
    Capture& c = settings();
    if (on_main_thread()) event("delay %u", ms);
    if (c.virtual_clock && on_main_thread()) {
        c.clock_ms += ms;
        return;
    }
    real(ms);
}

}  // extern "C"
