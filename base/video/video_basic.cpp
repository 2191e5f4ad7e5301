#include "video_basic.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include <SDL_image.h>

// SDL_image's PNG reader ignores short reads, so libpng goes on reading and
// checksumming past the end of a file whose chunk claims more bytes than the
// file holds: a 57-byte file with a 1 GB chunk keeps it busy for minutes.
// A PNG file is therefore walked chunk by chunk before it is decoded and
// refused unless every chunk fits in the file and IEND is reached. Files of
// other formats pass unchanged.
static bool png_chunks_fit(const unsigned char* data, size_t size)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || memcmp(data, signature, 8) != 0) {
        return true;
    }
    size_t pos = 8;
    while (size - pos >= 12) {
        const unsigned char* head = data + pos;
        size_t length = ((size_t)head[0] << 24) | ((size_t)head[1] << 16) | ((size_t)head[2] << 8) | head[3];
        if (length > 0x7fffffff || length > size - pos - 12) {
            return false;
        }
        if (memcmp(head + 4, "IEND", 4) == 0) {
            return true;
        }
        pos += 12 + length;
    }
    return false;
}

// Image files larger than this are refused rather than read.
static const size_t kMaxImageFile = 256u << 20;

// Reads a whole regular file into data, in one read. Returns false, with
// SDL's error set, when it cannot be read or is too large.
static bool read_file(const char* file, std::vector<unsigned char>& data)
{
    FILE* f = fopen(file, "rb");
    if (f == NULL) {
        SDL_SetError("Couldn't open %s", file);
        return false;
    }
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        SDL_SetError("%s is not a regular file", file);
    } else if ((unsigned long long)st.st_size > kMaxImageFile) {
        SDL_SetError("%s is larger than %u bytes", file, (unsigned)kMaxImageFile);
        ok = false;
    } else {
        data.resize((size_t)st.st_size);
        ok = fread(data.data(), 1, data.size(), f) == data.size();
        if (!ok) SDL_SetError("Couldn't read %s", file);
    }
    fclose(f);
    return ok;
}

// IMG_Load behind the PNG check above. The file is read once and decoded
// from memory, with the file name's extension as the type hint, as IMG_Load
// does; that also spares SDL_image's many seeks on a file. Returns null on
// failure, with SDL's error set.
static SDL_Surface* load_image(const char* file)
{
    if (file == NULL) {
        SDL_SetError("No file name given");
        return NULL;
    }
    std::vector<unsigned char> data;
    if (!read_file(file, data)) {
        return NULL;
    }
    if (!png_chunks_fit(data.data(), data.size())) {
        SDL_SetError("Corrupt PNG file: a chunk runs past the end of '%s'", file);
        return NULL;
    }
    const char* dot = strrchr(file, '.');
    char* type = const_cast<char*>(dot != NULL ? dot + 1 : NULL);
    return IMG_LoadTyped_RW(SDL_RWFromConstMem(data.data(), (int)data.size()), 1, type);
}

// Clips the w by h block of src at (sx, sy), placed at (dx, dy) on dst,
// against src's bounds and dst's clip rectangle in 64-bit arithmetic, so
// that int positions far outside SDL_Rect's 16-bit range never wrap around
// onto the target. What is left fits SDL_Rect and goes to SDL's own blit,
// which honours the source's colour key.
static void blit_block(SDL_Surface* dst, SDL_Surface* src, long long dx, long long dy,
                       long long w, long long h, long long sx, long long sy)
{
    if (dst == NULL || src == NULL || w <= 0 || h <= 0) {
        return;
    }
    if (w > 65535) w = 65535;
    if (h > 65535) h = 65535;

    // Source bounds.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (sx + w > src->w) w = src->w - sx;
    if (sy + h > src->h) h = src->h - sy;

    // Target clip rectangle.
    const SDL_Rect& clip = dst->clip_rect;
    if (dx < clip.x) { w -= clip.x - dx; sx += clip.x - dx; dx = clip.x; }
    if (dy < clip.y) { h -= clip.y - dy; sy += clip.y - dy; dy = clip.y; }
    if (dx + w > clip.x + clip.w) w = clip.x + clip.w - dx;
    if (dy + h > clip.y + clip.h) h = clip.y + clip.h - dy;

    if (w <= 0 || h <= 0) {
        return;
    }
    SDL_Rect from = { (Sint16)sx, (Sint16)sy, (Uint16)w, (Uint16)h };
    SDL_Rect to = { (Sint16)dx, (Sint16)dy, 0, 0 };
    SDL_UpperBlit(src, &from, dst, &to);
}

KOR_Surface::KOR_Surface() : x(0), y(0), surface(NULL)
{
}

int KOR_Surface::LoadIMG(const char* filename)
{
    free();
    surface = load_image(filename);
    if (surface == NULL) {
        printf("*KOR_Surface.LoadIMG: ERROR Loading image file: '%s'\n", filename ? filename : "");
        return 1;
    }
    printf("*KOR_Surface.LoadIMG: Loaded image file: '%s'\n", filename);
    return 0;
}

void KOR_Surface::draw(SDL_Surface* surf)
{
    printf("*KOR_Surface.draw: x=%i, y=%i\n", x, y);
    if (surface != NULL) {
        blit_block(surf, surface, x, y, surface->w, surface->h, 0, 0);
    }
}

void KOR_Surface::free()
{
    if (surface != NULL) {
        SDL_FreeSurface(surface);
        surface = NULL;
    }
}

SDL_Surface* KOR_SurfaceLoad(const char* file)
{
    return load_image(file);
}

void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y)
{
    if (img != NULL) {
        blit_block(screen, img, x, y, img->w, img->h, 0, 0);
    }
}

void ZUL_SurfaceDraw(SDL_Surface* screen, SDL_Surface* img, int x, int y,
                     int w, int h, int x2, int y2)
{
    blit_block(screen, img, x, y, w, h, x2, y2);
}
