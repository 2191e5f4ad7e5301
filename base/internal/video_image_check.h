#ifndef KOR_VIDEO_IMAGE_CHECK_H
#define KOR_VIDEO_IMAGE_CHECK_H

// The checks KOR_SurfaceLoad makes on an image file's bytes before any
// decoder sees them (the list in video_image.h), as pure functions of the
// bytes: the caller says how to read them, from memory or from a file, so
// they are fuzzed on their own. Internal: not installed, games do not
// include it.
//
//   KOR_ImageBytes bytes = KOR_ImageMemory(data, size);
//   KOR_ImageLimits limits = {1024, 1024, 1L << 18};
//   KOR_ImageHeader h;
//   if (!KOR_ImageCheck(bytes, "x.png", limits, h)) ... SDL_GetError() says why ...

#include <cstddef>

#include <SDL.h>

// Why the last KOR_SurfaceLoad that failed failed, for the reason line a
// loader writes after its ERROR line: the system's reason when the file did
// not open ("No such file or directory", "Permission denied"), else the
// text of KOR_SurfaceLoadError().
const char* KOR_SurfaceLoadReason();

// The formats that are decoded.
enum KOR_ImageFormat { KOR_IMAGE_NONE, KOR_IMAGE_PNG, KOR_IMAGE_BMP, KOR_IMAGE_GIF, KOR_IMAGE_JPEG, KOR_IMAGE_TGA, KOR_IMAGE_PCX };

// An image file's bytes: size of them, read through read(source, pos, buf,
// n), which stores the n bytes at pos into buf and returns true, or false
// when they cannot be read. The checks never ask for bytes beyond size.
struct KOR_ImageBytes {
    bool (*read)(void* source, unsigned long long pos, void* buf, size_t n);
    void* source;
    unsigned long long size;
};

// The bytes of a file held in memory (data is borrowed, size bytes of it).
KOR_ImageBytes KOR_ImageMemory(const unsigned char* data, unsigned long long size);

// What the checks found: the format and the size its header gives; for a
// BMP of 32 bits a pixel, the alpha its pixels carry as SDL 2 reads them
// (uncompressed: the top byte, unless it is 0 in every pixel; bit fields
// with a header of 56 bytes or more: the header's alpha mask), which classic
// SDL 1.2's reader drops.
struct KOR_ImageHeader {
    KOR_ImageFormat format = KOR_IMAGE_NONE;
    long long width = 0;
    long long height = 0;
    Uint32 bmp_alpha_mask = 0;     // 0: no alpha
    bool bmp_alpha_if_any = false; // the alpha counts only when some pixel's is not 0
};

// The largest image decoded (KOR_SetImageLimits).
struct KOR_ImageLimits {
    int max_width;
    int max_height;
    long max_pixels;
};

// Reads the format of the file (named file in the messages) from its first
// bytes (a TGA, which has none, from a name ending in ".tga", as SDL_image
// knows it, when no other format's bytes match) and its size from its own
// header, checks the header's structure
// against the bytes there are, and holds the size against limits and SDL
// 1.2's 16-bit pitch. Returns true with h filled in, or false with the
// reason in SDL_GetError() (h may be partly filled); an image over the
// limits also logs an ERROR line with its size and the limits.
bool KOR_ImageCheck(const KOR_ImageBytes& bytes, const char* file, const KOR_ImageLimits& limits,
                    KOR_ImageHeader& h);

// After decoding: false when s is a palette image that is not 8 bits a
// pixel, or has a pixel indexing a colour beyond its palette (SDL's
// conversion and blits would read past the colour table), or cannot be
// locked; true otherwise (also for an image without a palette).
bool KOR_ImageIndicesInPalette(SDL_Surface* s);

#endif
