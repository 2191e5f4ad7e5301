#include "kor_sprite.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "engine/engine_file.h"
#include "video/video_pixel.h"

namespace kor_sprite {

void say(const char* format, ...)
{
    fflush(stdout);
    fputs("kor-sprite: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
}

bool open_display(int depth)
{
    static bool open = false;
    if (open) return true;
    if (getenv("SDL_VIDEODRIVER") == NULL) setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        say("cannot start SDL's video: %s", SDL_GetError());
        return false;
    }
    if (SDL_SetVideoMode(16, 16, depth, SDL_SWSURFACE) == NULL) {
        say("cannot open a %i-bit display: %s", depth, SDL_GetError());
        return false;
    }
    open = true;
    return true;
}

std::string quietly(const std::function<void()>& fn)
{
    fflush(stdout);
    FILE* caught = tmpfile();
    int saved = dup(1);
    if (caught == NULL || saved < 0 || dup2(fileno(caught), 1) < 0) {
        // Nowhere to put it: let it through rather than lose it.
        if (caught != NULL) fclose(caught);
        if (saved >= 0) close(saved);
        fn();
        return "";
    }
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    rewind(caught);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, caught)) > 0) text.append(buf, n);
    fclose(caught);
    return text;
}

std::string strip_slashes(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string last_error(const std::string& log)
{
    size_t at = log.rfind("ERROR");
    if (at == std::string::npos) return "";
    size_t start = log.rfind('\n', at);
    start = (start == std::string::npos) ? 0 : start + 1;
    while (start < log.size() && log[start] == '\t') start++;
    size_t end = log.find('\n', at);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool read_text_file(const std::string& path, std::string& text, std::string& why)
{
    // As the toolkit reads it: through its data-file gate, the bytes the
    // file holds while it is read.
    KOR_FileError e;
    if (KOR_ReadDataFile(path.c_str(), kMaxInfoFile, text, &e) == 0) return true;
    char reason[160];
    why = KOR_FileErrorText(e, KOR_FILE_TEXT, reason, sizeof reason);
    return false;
}

// Calls fn(value) for every pixel of the block, img locked; false when it
// stops early (fn returned false) or the lock fails.
template <typename Fn>
static bool each_pixel(SDL_Surface* img, int x, int y, int w, int h, Fn fn)
{
    if (SDL_MUSTLOCK(img) && SDL_LockSurface(img) != 0) return false;
    const int bpp = img->format->BytesPerPixel;
    bool all = true;
    for (int j = 0; j < h && all; j++) {
        const Uint8* p = (const Uint8*)img->pixels + (size_t)(y + j) * img->pitch + (size_t)x * bpp;
        for (int i = 0; i < w; i++, p += bpp) {
            if (!fn(KOR_PixelValue(p, bpp))) {
                all = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(img)) SDL_UnlockSurface(img);
    return all;
}

bool block_transparent(SDL_Surface* img, int x, int y, int w, int h)
{
    const Uint32 amask = img->format->Amask;
    const bool keyed = (img->flags & SDL_SRCCOLORKEY) != 0;
    const Uint32 key = img->format->colorkey & ~amask;
    if (amask == 0 && !keyed) return false;
    return each_pixel(img, x, y, w, h, [&](Uint32 v) {
        if (amask != 0 && (v & amask) == 0) return true;
        return keyed && (v & ~amask) == key;
    });
}

long block_count(SDL_Surface* img, int x, int y, int w, int h, Uint32 value)
{
    const Uint32 amask = img->format->Amask;
    long n = 0;
    each_pixel(img, x, y, w, h, [&](Uint32 v) {
        if ((v & ~amask) == (value & ~amask)) n++;
        return true;
    });
    return n;
}

int guarded(const std::function<int()>& command)
{
    try {
        return command();
    } catch (...) {
        say("out of memory");
        return kFailed;
    }
}

}  // namespace kor_sprite
