#include "internal/video_blit.h"

#include <new>

// Row y's runs are runs[first[y]] to runs[first[y + 1] - 1], in order from
// left to right; a run's pixels start at pixels + offset.
struct KOR_Run {
    Uint16 x;       // first column
    Uint16 length;  // pixels
    Uint32 offset;  // bytes into pixels
};

struct KOR_FrameRuns {
    int w, h, bpp;                        // the frame's size and bytes per pixel
    Uint32 rmask, gmask, bmask, amask;    // its format, which a target must have
    Uint32* first;                        // h + 1 entries
    KOR_Run* runs;
    Uint8* pixels;
};

// Whether SDL's own RLE blit copies 4-byte pixels as fast as the runs do:
// classic SDL 1.2 does (its string copies suit long runs of 4-byte pixels,
// not those of 2-byte pixels); sdl12-compat, which reports itself as 1.2.50
// or later, draws an RLE frame no faster than a plain colour-key blit.
static bool rle_copies_fast()
{
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch < 50;
}

void KOR_FreeRuns(KOR_FrameRuns* runs)
{
    if (runs == NULL) return;
    delete[] runs->first;
    delete[] runs->runs;
    delete[] runs->pixels;
    delete runs;
}

KOR_FrameRuns* KOR_MakeRuns(SDL_Surface* frame)
{
    if (frame == NULL || (frame->flags & SDL_SRCCOLORKEY) == 0 || (frame->flags & SDL_SRCALPHA) != 0 ||
        frame->format->Amask != 0 || frame->w < 1 || frame->h < 1 || frame->w > 65535) {
        return NULL;
    }
    int bpp = frame->format->BytesPerPixel;
    if (bpp < 2 || bpp > 4 || (bpp == 4 && rle_copies_fast())) return NULL;
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return NULL;

    const Uint32 key = frame->format->colorkey;
    const int w = frame->w, h = frame->h;
    // Count first, then fill: one pass for the sizes, one for the data.
    size_t count = 0, opaque = 0;
    for (int y = 0; y < h; y++) {
        const Uint8* row = (const Uint8*)frame->pixels + (size_t)y * frame->pitch;
        bool in_run = false;
        for (int x = 0; x < w; x++) {
            bool keep = KOR_PixelValue(row + (size_t)x * bpp, bpp) != key;
            if (keep && !in_run) count++;
            if (keep) opaque++;
            in_run = keep;
        }
    }
    KOR_FrameRuns* out = NULL;
    if (opaque * bpp <= 0xFFFFFFFFu) out = new (std::nothrow) KOR_FrameRuns();
    if (out != NULL) {
        out->first = new (std::nothrow) Uint32[(size_t)h + 1];
        out->runs = new (std::nothrow) KOR_Run[count > 0 ? count : 1];
        out->pixels = new (std::nothrow) Uint8[opaque > 0 ? opaque * bpp : 1];
        if (out->first == NULL || out->runs == NULL || out->pixels == NULL) {
            KOR_FreeRuns(out);
            out = NULL;
        }
    }
    if (out != NULL) {
        out->w = w;
        out->h = h;
        out->bpp = bpp;
        out->rmask = frame->format->Rmask;
        out->gmask = frame->format->Gmask;
        out->bmask = frame->format->Bmask;
        out->amask = frame->format->Amask;
        Uint32 n = 0, offset = 0;
        for (int y = 0; y < h; y++) {
            out->first[y] = n;
            const Uint8* row = (const Uint8*)frame->pixels + (size_t)y * frame->pitch;
            int x = 0;
            while (x < w) {
                while (x < w && KOR_PixelValue(row + (size_t)x * bpp, bpp) == key) x++;
                int start = x;
                while (x < w && KOR_PixelValue(row + (size_t)x * bpp, bpp) != key) x++;
                if (x > start) {
                    size_t bytes = (size_t)(x - start) * bpp;
                    memcpy(out->pixels + offset, row + (size_t)start * bpp, bytes);
                    out->runs[n++] = {(Uint16)start, (Uint16)(x - start), offset};
                    offset += (Uint32)bytes;
                }
            }
        }
        out->first[h] = n;
    }
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    return out;
}

bool KOR_DrawRuns(const KOR_FrameRuns* runs, SDL_Surface* dst, const KOR_Block& b)
{
    const SDL_PixelFormat* f = dst->format;
    if (f->BytesPerPixel != runs->bpp || f->Rmask != runs->rmask || f->Gmask != runs->gmask ||
        f->Bmask != runs->bmask || f->Amask != runs->amask) {
        return false;
    }
    bool lock = SDL_MUSTLOCK(dst);
    if (lock && SDL_LockSurface(dst) < 0) return false;
    // Everything the loop reads is held locally, as memcpy could write
    // anywhere as far as the compiler knows.
    const int bpp = runs->bpp, pitch = dst->pitch;
    const int left = b.sx, right = b.sx + b.w;
    const Uint8* pixels = runs->pixels;
    const KOR_Run* all = runs->runs;
    const Uint32* first = runs->first;
    // The target's pixel under the block's top-left corner, row by row.
    Uint8* row = (Uint8*)dst->pixels + (size_t)b.dy * pitch + (size_t)b.dx * bpp;
    const KOR_Run* run = all + first[b.sy];
    if (left == 0 && right == runs->w) {
        // Whole rows: no run needs clipping.
        for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
            for (const KOR_Run* end = all + first[y]; run < end; run++) {
                memcpy(row + (size_t)run->x * bpp, pixels + run->offset, (size_t)run->length * bpp);
            }
        }
        if (lock) SDL_UnlockSurface(dst);
        return true;
    }
    for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
        for (const KOR_Run* end = all + first[y]; run < end; run++) {
            int x0 = run->x, x1 = x0 + run->length;
            Uint32 offset = run->offset;
            if (x0 < left) {
                offset += (Uint32)((left - x0) * bpp);
                x0 = left;
            }
            if (x1 > right) x1 = right;
            if (x0 < x1) memcpy(row + (size_t)(x0 - left) * bpp, pixels + offset, (size_t)(x1 - x0) * bpp);
        }
    }
    if (lock) SDL_UnlockSurface(dst);
    return true;
}
