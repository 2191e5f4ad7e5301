/*
 * Turns an SDL surface into an 8-bit RGB or RGBA PNG with libpng. The public call wraps save_png,
 * which checks its input, sizes a one-row buffer, opens a temporary file and locks the surface if
 * needed. write_rows then converts and writes one row at a time, and the file is committed or
 * discarded by its result. A failing step leaves its reason in the static png_reason, which
 * save_png logs before it returns 1.
 */
#include "video_png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal/engine_file.h"
#include "internal/video_blit.h"
#include "engine/engine_log.h"

static int save_png(SDL_Surface* surface, const char* path);

// Why the last write failed, for the log line.
static char png_reason[200];

static void on_png_error(png_structp png, png_const_charp message)
{
    // The text is copied before the jump, which leaves libpng's frames for the setjmp in
    // write_rows. libpng requires that an error handler never returns.
    snprintf(png_reason, sizeof png_reason, "%s", message);
    png_longjmp(png, 1);
}

// Empty on purpose: without a handler libpng prints warnings to stderr.
static void on_png_warning(png_structp, png_const_charp)
{
}

// Reads pixel (x, y) of a locked surface as it is stored.
static Uint32 stored_pixel(const SDL_Surface* s, int x, int y)
{
    // Pitch counts bytes and may include padding, so rows are stepped by pitch, not width. With 3
    // bytes a pixel and a pitch of 12, pixel (1, 2) starts at byte 2 * 12 + 1 * 3 = 27.
    const int bpp = s->format->BytesPerPixel;
    return KOR_PixelValue((const Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * bpp, bpp);
}

// Writes the locked surface s to f; row is room for one row of 8-bit
// channels. Kept apart from anything with a destructor, because libpng
// reports errors by longjmp. Returns false with png_reason set.
static bool write_rows(FILE* f, SDL_Surface* s, int channels, png_bytep row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, on_png_error, on_png_warning);
    if (png == NULL) {
        snprintf(png_reason, sizeof png_reason, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == NULL) {
        png_destroy_write_struct(&png, NULL);
        snprintf(png_reason, sizeof png_reason, "out of memory");
        return false;
    }
    // An error in a libpng call below lands here with a nonzero value. png and info are set before
    // setjmp and so still valid; f and row stay with the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)s->w, (png_uint_32)s->h, 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s->h; y++) {
        png_bytep out = row;
        for (int x = 0; x < s->w; x++) {
            Uint8 r, g, b, a;
            // Palette entries and narrower channels come out as 8-bit values, so a full 5-bit
            // channel of 31 becomes 255.
            SDL_GetRGBA(stored_pixel(s, x, y), s->format, &r, &g, &b, &a);
            *out++ = r;
            *out++ = g;
            *out++ = b;
            if (channels == 4) *out++ = a;
        }
        png_write_row(png, row);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return true;
}

int KOR_SavePNG(SDL_Surface* surface, const char* path)
{
    try {
        return save_png(surface, path);
    } catch (...) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: out of memory\n", path != NULL ? path : "");
        return 1;
    }
}

static int save_png(SDL_Surface* surface, const char* path)
{
    const char* name = path != NULL ? path : "";
    if (surface == NULL || path == NULL || path[0] == '\0') {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: %s\n", name,
                     surface == NULL ? "no surface" : "no file name");
        return 1;
    }
    // A surface that must be locked may have null pixels until then, so null counts as empty only
    // for the others.
    if (surface->w <= 0 || surface->h <= 0 || (surface->pixels == NULL && !SDL_MUSTLOCK(surface))) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: the surface has no pixels\n", name);
        return 1;
    }
    mode_t mode = 0;
    const char* refusal = KOR_WriteRefusal(path, &mode);
    if (refusal != NULL) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: %s\n", name, refusal);
        return 1;
    }
    // Only an alpha mask adds the fourth channel; a colour key is not saved as transparency. A row
    // 100 pixels wide takes 300 or 400 bytes.
    int channels = surface->format->Amask != 0 ? 4 : 3;
    png_bytep row = (png_bytep)malloc((size_t)surface->w * channels);
    if (row == NULL) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: out of memory\n", name);
        return 1;
    }
    // Written to a new file beside the path and renamed over it: a link at
    // the path is replaced, not written through, and a failed write leaves
    // whatever was there as it was.
    std::string temp;
    FILE* f = KOR_OpenBeside(path, temp, mode);
    if (f == NULL) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: %s\n", name, strerror(errno));
        ::free(row);
        return 1;
    }
    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    bool ok = (!SDL_MUSTLOCK(surface) || locked) && write_rows(f, surface, channels, row);
    // write_rows did not run in this case, so png_reason could still hold an earlier save's text.
    if (!ok && SDL_MUSTLOCK(surface) && !locked) snprintf(png_reason, sizeof png_reason, "cannot lock the surface");
    if (locked) SDL_UnlockSurface(surface);
    ::free(row);
    // One of the two calls ends the use of f and temp; a nonzero commit result is an errno value.
    if (!ok) {
        KOR_DiscardBeside(f, temp);
    } else if (int err = KOR_CommitBeside(f, temp, path)) {
        ok = false;
        snprintf(png_reason, sizeof png_reason, "%s", strerror(err));
    }
    if (!ok) {
        KOR_LogError("*KOR_SavePNG: ERROR saving image file: '%s' - Reason: %s\n", name, png_reason);
        return 1;
    }
    KOR_Log("*KOR_SavePNG: Saved image file: '%s'\n", name);
    return 0;
}

int KOR_SavePNG(SDL_Surface* surface, const std::string& path)
{
    return KOR_SavePNG(surface, path.c_str());
}
