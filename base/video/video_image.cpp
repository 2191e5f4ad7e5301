#include "video_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

#include <SDL_image.h>

#include "internal/engine_file.h"
#include "internal/video_gif.h"
#include "internal/video_image_check.h"
#include "engine/engine_log.h"

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

static int g_max_width = KOR_IMAGE_MAX_WIDTH;
static int g_max_height = KOR_IMAGE_MAX_HEIGHT;
static long g_max_pixels = KOR_IMAGE_MAX_PIXELS;

int KOR_SetImageLimits(int max_width, int max_height, long max_pixels)
{
    if (max_width < 1 || max_height < 1 || max_pixels < 1) {
        KOR_LogError("*KOR_SetImageLimits: ERROR limits must be 1 or more, not %ix%i and %ld pixels\n", max_width,
                     max_height, max_pixels);
        return 1;
    }
    g_max_width = max_width;
    g_max_height = max_height;
    g_max_pixels = max_pixels;
    return 0;
}

void KOR_GetImageLimits(int* max_width, int* max_height, long* max_pixels)
{
    if (max_width != NULL) *max_width = g_max_width;
    if (max_height != NULL) *max_height = g_max_height;
    if (max_pixels != NULL) *max_pixels = g_max_pixels;
}

// Image files larger than this are refused rather than read.
static const unsigned long long kMaxImageFile = 256ull << 20;

// Files up to this size are read whole and decoded from memory, which spares
// the decoders' many small reads and seeks on a file; larger ones are decoded
// from the file itself, without a large temporary buffer.
static const size_t kWholeFileMax = 64 * 1024;

// ---------------------------------------------------------------------------
// Reading the file
// ---------------------------------------------------------------------------

// The file being checked and decoded: the whole of it in memory, or an open
// file read at given positions through a small window (pread leaves the
// file's position at the start for the decoders).
namespace {
class Source {
public:
    const unsigned char* data = NULL;
    int fd = -1;
    unsigned long long size = 0;

    // Reads n bytes at pos; false when the file does not hold them all.
    bool read(unsigned long long pos, void* buf, size_t n)
    {
        if (pos > size || n > size - pos) return false;
        if (data != NULL) {
            memcpy(buf, data + pos, n);
            return true;
        }
        if (n > sizeof window_) return pread_all(pos, buf, n);
        if (pos < window_pos_ || pos + n > window_pos_ + window_len_) {
            size_t want = (size_t)(size - pos < sizeof window_ ? size - pos : sizeof window_);
            if (!pread_all(pos, window_, want)) return false;
            window_pos_ = pos;
            window_len_ = want;
        }
        memcpy(buf, window_ + (pos - window_pos_), n);
        return true;
    }

    // These bytes for the checks and the GIF decoder.
    KOR_ImageBytes bytes()
    {
        KOR_ImageBytes b = {read_thunk, this, size};
        return b;
    }

private:
    unsigned char window_[4096];
    unsigned long long window_pos_ = 0;
    size_t window_len_ = 0;

    static bool read_thunk(void* self, unsigned long long pos, void* buf, size_t n)
    {
        return ((Source*)self)->read(pos, buf, n);
    }

    bool pread_all(unsigned long long pos, void* buf, size_t n) { return KOR_ReadAt(fd, pos, buf, n) == n; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------

// A 32-bit BMP's alpha, as SDL 2 (under sdl12-compat) reads it and classic
// SDL 1.2's reader drops it (its surface has no alpha mask, but each pixel
// keeps the file's fourth byte): the pixels in a surface with the file's
// alpha mask, so that both implementations give the same pixels. An
// uncompressed file whose alpha is 0 everywhere stays opaque, as SDL 2 makes
// it. Returns the image to use (image itself when nothing is to be done, or
// on failure, with SDL's error set and image freed: null).
static SDL_Surface* with_bmp_alpha(SDL_Surface* image, const KOR_ImageHeader& h)
{
    const SDL_PixelFormat* f = image->format;
    if (f->BitsPerPixel != 32 || f->Amask != 0) return image;
    if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) != 0) return image;
    bool any = false;
    for (int y = 0; y < image->h && !any; y++) {
        const Uint32* row = (const Uint32*)((const Uint8*)image->pixels + (size_t)y * image->pitch);
        for (int x = 0; x < image->w; x++) {
            if ((row[x] & h.bmp_alpha_mask) != 0) {
                any = true;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    if (!any && h.bmp_alpha_if_any) return image;
    // Classic SDL fills in its own masks where the file gives none.
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, image->w, image->h, 32, f->Rmask, f->Gmask, f->Bmask,
                                            h.bmp_alpha_mask);
    if (out == NULL) {
        SDL_FreeSurface(image);
        return NULL;
    }
    if (SDL_MUSTLOCK(image)) SDL_LockSurface(image);
    for (int y = 0; y < image->h; y++) {
        memcpy((Uint8*)out->pixels + (size_t)y * out->pitch, (const Uint8*)image->pixels + (size_t)y * image->pitch,
               (size_t)image->w * 4);
    }
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    SDL_FreeSurface(image);
    return out;
}

// Decodes with the format's own reader, never by SDL_image's guess from the
// bytes; file-backed sources are handed over as an SDL stream that closes
// the file (fd is then -1).
static SDL_Surface* decode(Source& src, int& fd, const KOR_ImageHeader& h, const char* file)
{
    if (h.format == KOR_IMAGE_GIF) return KOR_DecodeGIF(src.bytes(), file);

    SDL_RWops* rw = NULL;
    if (src.data != NULL) {
        rw = SDL_RWFromConstMem(src.data, (int)src.size);
    } else {
        FILE* f = fdopen(fd, "rb");
        if (f != NULL) {
            fd = -1;
            rw = SDL_RWFromFP(f, 1);
            if (rw == NULL) fclose(f);
        }
    }
    if (rw == NULL) {
        SDL_SetError("Couldn't read %s: out of memory", file);
        return NULL;
    }
    SDL_Surface* image = NULL;
    switch (h.format) {
    case KOR_IMAGE_PNG: image = IMG_LoadPNG_RW(rw); break;
    case KOR_IMAGE_BMP: image = SDL_LoadBMP_RW(rw, 0); break;
    case KOR_IMAGE_JPEG: image = IMG_LoadJPG_RW(rw); break;
    case KOR_IMAGE_TGA: image = IMG_LoadTGA_RW(rw); break;
    case KOR_IMAGE_PCX: image = IMG_LoadPCX_RW(rw); break;
    default: break;
    }
    SDL_RWclose(rw);
    if (image != NULL && h.format == KOR_IMAGE_BMP && h.bmp_alpha_mask != 0) image = with_bmp_alpha(image, h);
    return image;
}

// ---------------------------------------------------------------------------
// KOR_SurfaceLoad
// ---------------------------------------------------------------------------

static SDL_Surface* load_checked(const char* file, int* open_errno);

// Why the last KOR_SurfaceLoad that failed failed (one program thread
// loads): SDL's text, and the reason line's, which for a file that did not
// open is the system's own ("No such file or directory").
static char last_failure[512] = "";
static char last_reason[512] = "";

SDL_Surface* KOR_SurfaceLoad(const char* file)
{
    int open_errno = 0;
    SDL_Surface* image = load_checked(file, &open_errno);
    if (image == NULL) {
        snprintf(last_failure, sizeof last_failure, "%s", SDL_GetError());
        snprintf(last_reason, sizeof last_reason, "%s", open_errno != 0 ? strerror(open_errno) : last_failure);
    }
    return image;
}

SDL_Surface* KOR_SurfaceLoad(const std::string& file)
{
    return KOR_SurfaceLoad(file.c_str());
}

const char* KOR_SurfaceLoadError()
{
    return last_failure;
}

const char* KOR_SurfaceLoadReason()
{
    return last_reason;
}

static SDL_Surface* load_checked(const char* file, int* open_errno)
{
    if (file == NULL) {
        SDL_SetError("No file name given");
        return NULL;
    }
    Source src;
    int failure = 0;
    int fd = KOR_OpenRegularFile(file, kMaxImageFile, &src.size, &failure);
    if (fd < 0) {
        char why[96];
        if (failure == KOR_FILE_UNOPENED) *open_errno = errno != 0 ? errno : ENOENT;
        if (failure == KOR_FILE_UNOPENED) SDL_SetError("Couldn't open %s", file);
        else SDL_SetError("%s is %s", file, KOR_FileFailureText(failure, KOR_FILE_MEDIA, kMaxImageFile, why, sizeof why));
        return NULL;
    }
    src.fd = fd;
    std::unique_ptr<unsigned char[]> buffer;
    if (src.size <= kWholeFileMax) {
        buffer.reset(new (std::nothrow) unsigned char[src.size + 1]);
        long long got = buffer != NULL ? KOR_ReadFile(fd, buffer.get(), (size_t)src.size) : -1;
        close(fd);
        fd = -1;
        if (got != (long long)src.size) {
            SDL_SetError("Couldn't read %s", file);
            return NULL;
        }
        src.data = buffer.get();
    }

    KOR_ImageHeader h;
    SDL_Surface* image = NULL;
    const KOR_ImageLimits limits = {g_max_width, g_max_height, g_max_pixels};
    if (KOR_ImageCheck(src.bytes(), file, limits, h)) {
        image = decode(src, fd, h, file);
        if (image != NULL && (image->w != h.width || image->h != h.height)) {
            // The checks held the header's size within the limits, which are ints.
            SDL_SetError("Corrupt image file: '%s' decoded to %ix%i pixels, not %ix%i", file, image->w, image->h,
                         (int)h.width, (int)h.height);
            SDL_FreeSurface(image);
            image = NULL;
        }
        if (image != NULL && !KOR_ImageIndicesInPalette(image)) {
            SDL_SetError("Corrupt image file: '%s' has pixels beyond its palette", file);
            SDL_FreeSurface(image);
            image = NULL;
        }
    }
    if (fd >= 0) close(fd);
    return image;
}
