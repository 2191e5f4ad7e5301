#include "video_basic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include <SDL_image.h>

// SDL_image's PNG reader ignores short reads, so libpng goes on reading and
// checksumming past the end of a file whose chunk claims more bytes than the
// file holds: a 57-byte file with a 1 GB chunk keeps it busy for minutes.
// A PNG file is therefore walked chunk by chunk before it is decoded and
// refused unless every chunk fits in the file and IEND is reached. Files of
// other formats pass unchanged.
static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The walk over a whole file held in memory.
static bool png_chunks_fit(const unsigned char* data, size_t size)
{
    if (size < 8 || memcmp(data, kPngSignature, 8) != 0) {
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

// The walk over a regular file of the given size through its descriptor:
// only the chunk headers are read, and pread leaves the stream's position
// where it is.
static bool png_chunks_fit(int fd, off_t size)
{
    unsigned char head[8];
    if (size < 8 || pread(fd, head, 8, 0) != 8 || memcmp(head, kPngSignature, 8) != 0) {
        return true;
    }
    off_t pos = 8;
    while (size - pos >= 12) {
        if (pread(fd, head, 8, pos) != 8) {
            return false;
        }
        off_t length = ((off_t)head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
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

// The walk over any other file, read from its stream.
static bool png_chunks_fit(FILE* f)
{
    unsigned char head[8];
    if (fread(head, 1, 8, f) != 8 || memcmp(head, kPngSignature, 8) != 0) {
        return true;
    }
    if (fseeko(f, 0, SEEK_END) != 0) {
        return false;
    }
    off_t size = ftello(f);
    off_t pos = 8;
    while (size - pos >= 12) {
        if (fseeko(f, pos, SEEK_SET) != 0 || fread(head, 1, 8, f) != 8) {
            return false;
        }
        off_t length = ((off_t)head[0] << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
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

// Files up to this size are read whole and decoded from memory: one read
// instead of the many seeks SDL_image's format checks make on a file. Larger
// ones are checked through the descriptor and decoded from the same stream.
static const off_t kWholeFileMax = 64 * 1024;

// IMG_Load behind the PNG check above, with the same type hint (the file
// name's extension). Returns null on failure, with SDL's error set.
static SDL_Surface* load_image(const char* file)
{
    if (file == NULL) {
        SDL_SetError("No file name given");
        return NULL;
    }
    FILE* f = fopen(file, "rb");
    if (f == NULL) {
        return IMG_Load(file);  // for SDL's own reason
    }
    const char* dot = strrchr(file, '.');
    char* type = const_cast<char*>(dot != NULL ? dot + 1 : NULL);

    struct stat st;
    bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size <= kWholeFileMax) {
        unsigned char* data = new (std::nothrow) unsigned char[(size_t)st.st_size + 1];
        if (data != NULL) {
            size_t size = fread(data, 1, (size_t)st.st_size, f);
            fclose(f);
            SDL_Surface* image = NULL;
            if (!png_chunks_fit(data, size)) {
                SDL_SetError("Corrupt PNG file: a chunk runs past the end of '%s'", file);
            } else {
                image = IMG_LoadTyped_RW(SDL_RWFromConstMem(data, (int)size), 1, type);
            }
            delete[] data;
            return image;
        }
    }

    bool fits = regular ? png_chunks_fit(fileno(f), st.st_size) : png_chunks_fit(f);
    if (!fits) {
        fclose(f);
        SDL_SetError("Corrupt PNG file: a chunk runs past the end of '%s'", file);
        return NULL;
    }
    SDL_RWops* src = (regular || fseeko(f, 0, SEEK_SET) == 0) ? SDL_RWFromFP(f, 1) : NULL;
    if (src == NULL) {
        fclose(f);
        return IMG_Load(file);
    }
    return IMG_LoadTyped_RW(src, 1, type);  // closes f
}

// Clips the w by h block of src at (sx, sy), placed at (dx, dy) on dst,
// against both surfaces in 64-bit arithmetic, so that int positions far
// outside SDL_Rect's 16-bit range never wrap around onto the target. What
// is left fits SDL_Rect and goes to SDL's own blit, which clips again to
// dst's clip rectangle and honours the source's colour key.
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

    // Target bounds.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    if (dx + w > dst->w) w = dst->w - dx;
    if (dy + h > dst->h) h = dst->h - dy;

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
