#include "internal/video_blit.h"

#include "video_alpha.h"

#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif
// On x86-64 the 2-byte window draw also has a version for AVX2, chosen at
// run time when the processor has it: two windows a vector of 32 bytes.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KOR_BLEND_AVX2 1
#include <immintrin.h>
#endif

// ---------------------------------------------------------------------------
// Display formats the alpha draws know
// ---------------------------------------------------------------------------


// A target format the exact blend writes: 2 bytes a pixel with channels of
// 4 to 8 bits (565, 555), or 4 bytes with channels of 8 bits, no palette and
// no alpha. For 2-byte formats, per channel, the 8-bit colour each channel
// value stands for (as SDL reads it back: the value's bits repeated) and,
// for each 8-bit colour, the nearest channel value, shifted into place.
struct KOR_BlendFormat {
    int bpp;
    Uint32 rmask, gmask, bmask;
    int rshift, gshift, bshift;
    int rloss, gloss, bloss;   // 8 less each channel's bits
    // The nearest channel value to an 8-bit colour c is (c * (2^bits - 1) +
    // round) >> 8 for every c, with these (found when the record is made;
    // 131 for 5 bits, 129 for 6); the tables give the same.
    int rround, ground, bround;
    Uint8 rdec[256], gdec[256], bdec[256];
    Uint16 renc[256], genc[256], benc[256];
};

// Channel bits of a contiguous mask, 0 when the mask is not contiguous.
static int mask_bits(Uint32 mask, int shift)
{
    Uint32 v = mask >> shift;
    int bits = 0;
    while (v & 1) { v >>= 1; bits++; }
    return v == 0 ? bits : 0;
}

// The constant round for which (c * (2^bits - 1) + round) >> 8 is the
// table's nearest value (enc, shifted by shift) for every c, or -1.
static int nearest_round(int bits, int shift, const Uint16* enc)
{
    const int top = (1 << bits) - 1;
    for (int round = 0; round < 256; round++) {
        int c = 0;
        while (c < 256 && ((c * top + round) >> 8) == (enc[c] >> shift)) c++;
        if (c == 256) return round;
    }
    return -1;
}

static void channel_tables(int bits, int shift, Uint8* dec, Uint16* enc)
{
    const int loss = 8 - bits, values = 1 << bits;
    for (int v = 0; v < values; v++) dec[v] = (Uint8)((v << loss) + (v >> (8 - (loss << 1))));
    for (int c = 0; c < 256; c++) {
        int best = 0;
        for (int v = 1; v < values; v++) {
            int d = dec[v] - c, e = dec[best] - c;
            if (d * d < e * e) best = v;
        }
        enc[c] = (Uint16)(best << shift);
    }
}

// The format record for f, made once per format in static storage, or null
// for a format the blend does not write. A game has one display (two when
// it changes depth), so sixteen slots are plenty; a format beyond them gets
// none, and its frames are drawn by SDL. No draw ever allocates.
static const KOR_BlendFormat* blend_format(const SDL_PixelFormat* f)
{
    static KOR_BlendFormat slots[16];
    static int used = 0;
    if (f == NULL || f->palette != NULL || f->Amask != 0) return NULL;
    const int bpp = f->BytesPerPixel;
    if (bpp != 2 && bpp != 4) return NULL;
    for (int i = 0; i < used; i++) {
        const KOR_BlendFormat& s = slots[i];
        if (s.bpp == bpp && s.rmask == f->Rmask && s.gmask == f->Gmask && s.bmask == f->Bmask) return &s;
    }
    int rbits = mask_bits(f->Rmask, f->Rshift), gbits = mask_bits(f->Gmask, f->Gshift),
        bbits = mask_bits(f->Bmask, f->Bshift);
    if (bpp == 4 && (rbits != 8 || gbits != 8 || bbits != 8)) return NULL;
    if (bpp == 2 && (rbits < 4 || gbits < 4 || bbits < 4 || rbits > 8 || gbits > 8 || bbits > 8)) return NULL;
    if (used == 16) return NULL;
    KOR_BlendFormat& s = slots[used++];
    s.bpp = bpp;
    s.rmask = f->Rmask; s.gmask = f->Gmask; s.bmask = f->Bmask;
    s.rshift = f->Rshift; s.gshift = f->Gshift; s.bshift = f->Bshift;
    s.rloss = 8 - rbits; s.gloss = 8 - gbits; s.bloss = 8 - bbits;
    channel_tables(rbits, f->Rshift, s.rdec, s.renc);
    channel_tables(gbits, f->Gshift, s.gdec, s.genc);
    channel_tables(bbits, f->Bshift, s.bdec, s.benc);
    s.rround = nearest_round(rbits, f->Rshift, s.renc);
    s.ground = nearest_round(gbits, f->Gshift, s.genc);
    s.bround = nearest_round(bbits, f->Bshift, s.benc);
    return &s;
}

// A translucent pixel made ready for the blend: each channel's s * a + 128
// and 255 - a, so that a channel over d is (t + (t >> 8)) >> 8 with
// t = s * a + 128 + d * (255 - a): d + (s - d) * a / 255 rounded to nearest
// (exact for every t up to 65535, and no result lies halfway, 255 being odd).
struct KOR_Tint {
    Uint16 r, g, b, inv;
};

static inline int blend_channel(int pre, int d, int inv)
{
    int t = pre + d * inv;
    return (t + (t >> 8)) >> 8;
}

static inline KOR_Tint make_tint(int r, int g, int b, int a)
{
    return {(Uint16)(r * a + 128), (Uint16)(g * a + 128), (Uint16)(b * a + 128), (Uint16)(255 - a)};
}

// Blends one translucent pixel over the target pixel at p.
static inline void blend16(const KOR_BlendFormat& f, Uint16* p, const KOR_Tint& t)
{
    const Uint32 d = *p;
    const int r = blend_channel(t.r, f.rdec[(d & f.rmask) >> f.rshift], t.inv);
    const int g = blend_channel(t.g, f.gdec[(d & f.gmask) >> f.gshift], t.inv);
    const int b = blend_channel(t.b, f.bdec[(d & f.bmask) >> f.bshift], t.inv);
    *p = (Uint16)(f.renc[r] | f.genc[g] | f.benc[b]);
}

static inline void blend32(const KOR_BlendFormat& f, Uint32* p, const KOR_Tint& t)
{
    const Uint32 d = *p;
    const Uint32 r = (Uint32)blend_channel(t.r, (d >> f.rshift) & 0xFF, t.inv);
    const Uint32 g = (Uint32)blend_channel(t.g, (d >> f.gshift) & 0xFF, t.inv);
    const Uint32 b = (Uint32)blend_channel(t.b, (d >> f.bshift) & 0xFF, t.inv);
    *p = (r << f.rshift) | (g << f.gshift) | (b << f.bshift);
}

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

// Row y's runs are runs[first[y]] to runs[first[y + 1] - 1], in order from
// left to right. An opaque run's pixels start at pixels + offset (bytes), a
// translucent run's tints at pixel offset of the tint arrays.
struct KOR_Run {
    Uint16 x;       // first column
    Uint16 length;  // pixels
    Uint32 offset;
};

// How a frame's opaque runs are copied, chosen at load from their lengths:
// runs of a few pixels cost more in the call to memcpy than in the copy, so
// they are copied in place (KOR_CopyBytes); long runs go to memcpy.
enum KOR_CopyKind { KOR_COPY_INLINE, KOR_COPY_MEMCPY, KOR_COPY_MIXED };

// Runs up to this many bytes are copied in place.
static const size_t kInlineBytes = KOR_COPY_BYTES_INLINE;

struct KOR_FrameRuns {
    int w, h, bpp;                        // the frame's size; bytes per pixel of what it draws
    Uint32 rmask, gmask, bmask, amask;    // the format a target must have
    int copy;                             // KOR_CopyKind of the opaque runs
    Uint32* first;                        // h + 1 entries: opaque runs
    KOR_Run* runs;
    Uint8* pixels;
    const KOR_BlendFormat* blend;         // alpha frames: the target's format; null for keyed frames
    // Alpha frames' translucent pixels, in windows of kWindow2 (2-byte
    // targets) or kWindow4 (4-byte) neighbouring pixels of a row, each
    // drawn as one vector (put_window says how their tints lie).
    Uint32* wfirst;                       // h + 1 entries: row y's windows are wfirst[y] to wfirst[y + 1] - 1
    Uint16* wx;                           // each window's first column
    Uint16* wy;                           // and its row
    Uint16* tints;                        // kWindowTints values a window
    Uint32 windows;
    size_t bytes;                         // what the runs hold in all, for the frame-set budget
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

size_t KOR_RunsBytes(const KOR_FrameRuns* runs)
{
    return runs != NULL ? runs->bytes : 0;
}

void KOR_FreeRuns(KOR_FrameRuns* runs)
{
    if (runs == NULL) return;
    delete[] runs->first;
    delete[] runs->runs;
    delete[] runs->pixels;
    delete[] runs->wfirst;
    delete[] runs->wx;
    delete[] runs->wy;
    delete[] runs->tints;
    delete runs;
}

// The copy kind for runs of these lengths (in bytes).
static int copy_kind(const KOR_Run* runs, size_t count, int bpp)
{
    size_t shorter = 0;
    for (size_t i = 0; i < count; i++) {
        if ((size_t)runs[i].length * bpp <= kInlineBytes) shorter++;
    }
    if (shorter == count) return KOR_COPY_INLINE;
    if (shorter == 0) return KOR_COPY_MEMCPY;
    return KOR_COPY_MIXED;
}

// A keyed frame: its pixels that are not the key, as they are.
static KOR_FrameRuns* keyed_runs(SDL_Surface* frame)
{
    const int bpp = frame->format->BytesPerPixel;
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
    if (opaque * bpp > 0xFFFFFFFFu) return NULL;
    KOR_FrameRuns* out = new (std::nothrow) KOR_FrameRuns();
    if (out == NULL) return NULL;
    out->first = new (std::nothrow) Uint32[(size_t)h + 1];
    out->runs = new (std::nothrow) KOR_Run[count > 0 ? count : 1];
    out->pixels = new (std::nothrow) Uint8[opaque > 0 ? opaque * bpp : 1];
    if (out->first == NULL || out->runs == NULL || out->pixels == NULL) {
        KOR_FreeRuns(out);
        return NULL;
    }
    out->bytes = sizeof *out + ((size_t)h + 1) * sizeof(Uint32) + (count > 0 ? count : 1) * sizeof(KOR_Run) +
                 (opaque > 0 ? opaque * bpp : 1);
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
    out->copy = copy_kind(out->runs, n, bpp);
    return out;
}

// Whether a 4-byte format with alpha has 8-bit channels.
static bool rgba8888(const SDL_PixelFormat* f)
{
    return f->BytesPerPixel == 4 && f->palette == NULL && mask_bits(f->Rmask, f->Rshift) == 8 &&
           mask_bits(f->Gmask, f->Gshift) == 8 && mask_bits(f->Bmask, f->Bshift) == 8 &&
           mask_bits(f->Amask, f->Ashift) == 8;
}

// Pixels a window of translucent pixels spans: 16 bytes of the target.
static const int kWindow2 = 8, kWindow4 = 4;
// Tints a window holds, 32 values of 16 bits (one cache line):
// - for 2-byte targets, the eight pixels' red, green and blue s * a + 128
//   and their 255 - a: [k], [8 + k], [16 + k], [24 + k] for pixel k; a
//   pixel of the window that is not one of its translucent pixels has
//   255 - a of 0xFFFF, over every threshold, and keeps its target pixel;
// - for 4-byte targets, the four pixels' s * a + 128 for the channel in each
//   byte of the target pixel at [4k, 4k + 4) (0 for its unused byte) and
//   their 255 - a at [16 + 4k, 16 + 4k + 4) (0 for the unused byte); a pixel
//   that is not one of the window's has 128 and 255 in every byte, which
//   give back the target's byte exactly.
static const int kWindowTints = 32;

static void keep_window_pixel(Uint16* t, int bpp, int k)
{
    if (bpp == 2) {
        t[k] = t[8 + k] = t[16 + k] = 0;
        t[24 + k] = 0xFFFF;
    } else {
        for (int byte = 0; byte < 4; byte++) {
            t[4 * k + byte] = 128;
            t[16 + 4 * k + byte] = 255;
        }
    }
}

static void put_window_pixel(Uint16* t, const KOR_BlendFormat* f, int k, int r, int g, int b, int a)
{
    if (f->bpp == 2) {
        t[k] = (Uint16)(r * a + 128);
        t[8 + k] = (Uint16)(g * a + 128);
        t[16 + k] = (Uint16)(b * a + 128);
        t[24 + k] = (Uint16)(255 - a);
    } else {
        for (int byte = 0; byte < 4; byte++) {
            int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * byte : 24 - 8 * byte;
            int c = shift == f->rshift ? r : shift == f->gshift ? g : shift == f->bshift ? b : -1;
            t[4 * k + byte] = c < 0 ? 0 : (Uint16)(c * a + 128);
            t[16 + 4 * k + byte] = c < 0 ? 0 : (Uint16)(255 - a);
        }
    }
}

// Where row y's windows start: each at the first translucent pixel no
// window covers yet, moved left where it would reach past the frame's last
// column (a frame at least a window wide), so that a window drawn whole
// never touches a pixel outside the frame. Calls put(start, covered) for
// each window, covered being the last column earlier windows cover.
template <typename Kind, typename Put>
static void place_windows(int w, int y, int span, Kind kind, Put put)
{
    int covered = -1;
    for (int x = 0; x < w; x++) {
        if (x <= covered || kind(x, y) != 1) continue;
        int start = w >= span && x > w - span ? w - span : x;
        put(start, covered);
        covered = start + span - 1;
    }
}

// An alpha frame, for a target of format target: its opaque pixels as
// that format holds them (SDL_MapRGB, as SDL converts an opaque image), its
// translucent pixels as tints in windows, its transparent pixels left out.
static KOR_FrameRuns* alpha_runs(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    const KOR_BlendFormat* blend = blend_format(target);
    if (blend == NULL || frame->h > 65535) return NULL;
    const SDL_PixelFormat* f = frame->format;
    const int w = frame->w, h = frame->h, bpp = blend->bpp;
    const int span = bpp == 2 ? kWindow2 : kWindow4;
    auto pixel = [&](int x, int y) {
        return *(const Uint32*)((const Uint8*)frame->pixels + (size_t)y * frame->pitch + (size_t)x * 4);
    };
    // The kind of each pixel: 0 transparent, 1 translucent, 2 opaque.
    auto kind = [&](int x, int y) {
        Uint32 a = (pixel(x, y) & f->Amask) >> f->Ashift;
        return a == 0 ? 0 : a == 255 ? 2 : 1;
    };
    size_t runs = 0, opaque = 0, windows = 0;
    for (int y = 0; y < h; y++) {
        int before = 0;
        for (int x = 0; x < w; x++) {
            int k = kind(x, y);
            if (k == 2 && before != 2) runs++;
            if (k == 2) opaque++;
            before = k;
        }
        place_windows(w, y, span, kind, [&](int, int) { windows++; });
    }
    if (opaque * bpp > 0xFFFFFFFFu || windows > 0xFFFFFFFFu / kWindowTints) return NULL;
    KOR_FrameRuns* out = new (std::nothrow) KOR_FrameRuns();
    if (out == NULL) return NULL;
    out->first = new (std::nothrow) Uint32[(size_t)h + 1];
    out->runs = new (std::nothrow) KOR_Run[runs > 0 ? runs : 1];
    out->pixels = new (std::nothrow) Uint8[opaque > 0 ? opaque * bpp : 1];
    out->wfirst = new (std::nothrow) Uint32[(size_t)h + 1];
    out->wx = new (std::nothrow) Uint16[windows > 0 ? windows : 1];
    out->wy = new (std::nothrow) Uint16[windows > 0 ? windows : 1];
    out->tints = new (std::nothrow) Uint16[(windows > 0 ? windows : 1) * kWindowTints];
    if (out->first == NULL || out->runs == NULL || out->pixels == NULL || out->wfirst == NULL || out->wx == NULL || out->wy == NULL ||
        out->tints == NULL) {
        KOR_FreeRuns(out);
        return NULL;
    }
    const size_t nwin = windows > 0 ? windows : 1;
    out->bytes = sizeof *out + 2 * ((size_t)h + 1) * sizeof(Uint32) + (runs > 0 ? runs : 1) * sizeof(KOR_Run) +
                 (opaque > 0 ? opaque * bpp : 1) + nwin * (2 * sizeof(Uint16) + kWindowTints * sizeof(Uint16));
    out->w = w;
    out->h = h;
    out->bpp = bpp;
    out->rmask = blend->rmask;
    out->gmask = blend->gmask;
    out->bmask = blend->bmask;
    out->amask = 0;
    out->blend = blend;
    out->windows = (Uint32)windows;
    SDL_PixelFormat* mapped = const_cast<SDL_PixelFormat*>(target);
    Uint32 n = 0, offset = 0, window = 0;
    for (int y = 0; y < h; y++) {
        out->first[y] = n;
        out->wfirst[y] = window;
        int x = 0;
        while (x < w) {
            int k = kind(x, y), start = x;
            while (x < w && kind(x, y) == k) x++;
            if (k != 2) continue;
            for (int i = start; i < x; i++) {
                Uint8 r, g, b, a;
                SDL_GetRGBA(pixel(i, y), frame->format, &r, &g, &b, &a);
                Uint32 v = SDL_MapRGB(mapped, r, g, b);
                if (bpp == 2) {
                    Uint16 v16 = (Uint16)v;
                    memcpy(out->pixels + offset + (size_t)(i - start) * 2, &v16, 2);
                } else {
                    memcpy(out->pixels + offset + (size_t)(i - start) * 4, &v, 4);
                }
            }
            out->runs[n++] = {(Uint16)start, (Uint16)(x - start), offset};
            offset += (Uint32)((x - start) * bpp);
        }
        place_windows(w, y, span, kind, [&](int start, int covered) {
            Uint16* t = out->tints + (size_t)window * kWindowTints;
            for (int k = 0; k < span; k++) {
                const int c = start + k;
                if (c >= w || c <= covered || kind(c, y) != 1) {
                    keep_window_pixel(t, bpp, k);
                    continue;
                }
                Uint8 r, g, b, a;
                SDL_GetRGBA(pixel(c, y), frame->format, &r, &g, &b, &a);
                put_window_pixel(t, blend, k, r, g, b, a);
            }
            out->wx[window] = (Uint16)start;
            out->wy[window++] = (Uint16)y;
        });
    }
    out->first[h] = n;
    out->wfirst[h] = window;
    out->copy = copy_kind(out->runs, n, bpp);
    return out;
}

// Encodes frame for drawing onto a target of format target (alpha frames)
// or of its own format (keyed frames; target unused).
static KOR_FrameRuns* make_runs(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    if (frame == NULL || frame->w < 1 || frame->h < 1 || frame->w > 65535) return NULL;
    const SDL_PixelFormat* f = frame->format;
    const bool alpha = (frame->flags & SDL_SRCALPHA) != 0 && f->Amask != 0;
    if (alpha) {
        if (target == NULL || !rgba8888(f) || f->alpha != SDL_ALPHA_OPAQUE) return NULL;
    } else {
        if ((frame->flags & SDL_SRCCOLORKEY) == 0 || (frame->flags & SDL_SRCALPHA) != 0 || f->Amask != 0) {
            return NULL;
        }
        int bpp = f->BytesPerPixel;
        if (bpp < 2 || bpp > 4 || (bpp == 4 && rle_copies_fast())) return NULL;
    }
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return NULL;
    KOR_FrameRuns* out = alpha ? alpha_runs(frame, target) : keyed_runs(frame);
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    return out;
}

KOR_FrameRuns* KOR_MakeRuns(SDL_Surface* frame)
{
    // An alpha frame is drawn onto the display, whose format the runs are
    // made for.
    SDL_Surface* display = SDL_GetVideoSurface();
    return make_runs(frame, display != NULL ? display->format : NULL);
}

KOR_FrameRuns* KOR_MakeRunsFor(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    return make_runs(frame, target);
}

// ---------------------------------------------------------------------------
// Drawing runs
// ---------------------------------------------------------------------------

template <int Copy>
static inline void copy_run(Uint8* to, const Uint8* from, size_t n)
{
    if (Copy == KOR_COPY_INLINE || (Copy == KOR_COPY_MIXED && n <= kInlineBytes)) {
        KOR_CopyBytes(to, from, n);
    } else if (Copy == KOR_COPY_MIXED && n <= 2 * kInlineBytes) {
        KOR_CopyBytesDouble(to, from, n);
    } else {
        memcpy(to, from, n);
    }
}

// The opaque runs of rows b.sy to b.sy + b.h - 1, clipped to columns b.sx
// to b.sx + b.w - 1, onto row (the target's pixel under the block's top-left
// corner). Everything the loop reads is held locally, as memcpy could write
// anywhere as far as the compiler knows.
template <int Copy>
static void copy_runs(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    const int bpp = runs->bpp;
    const int left = b.sx, right = b.sx + b.w;
    const Uint8* pixels = runs->pixels;
    const KOR_Run* all = runs->runs;
    const Uint32* first = runs->first;
    const KOR_Run* run = all + first[b.sy];
    if (left == 0 && right == runs->w) {
        // Whole rows: no run needs clipping.
        for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
            for (const KOR_Run* end = all + first[y]; run < end; run++) {
                copy_run<Copy>(row + (size_t)run->x * bpp, pixels + run->offset, (size_t)run->length * bpp);
            }
        }
        return;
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
            if (x0 < x1) copy_run<Copy>(row + (size_t)(x0 - left) * bpp, pixels + offset, (size_t)(x1 - x0) * bpp);
        }
    }
}

// Vectors of 16-bit lanes (GCC's and Clang's vector extensions: SSE2 on
// x86-64, NEON on ARM, plain code elsewhere).
typedef Uint16 KOR_V8u16 __attribute__((vector_size(16)));
typedef Uint8 KOR_V8u8 __attribute__((vector_size(8)));

// Eight lanes of v.
static inline KOR_V8u16 lanes(Uint16 v)
{
    return (KOR_V8u16){v, v, v, v, v, v, v, v};
}

// The high 16 bits of each lane's product.
static inline KOR_V8u16 mulhi_lanes(KOR_V8u16 a, KOR_V8u16 b)
{
#if defined(__SSE2__)
    return (KOR_V8u16)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
#elif defined(__ARM_NEON)
    const uint16x8_t x = (uint16x8_t)a, y = (uint16x8_t)b;
    const uint32x4_t lo = vmull_u16(vget_low_u16(x), vget_low_u16(y));
    const uint32x4_t hi = vmull_u16(vget_high_u16(x), vget_high_u16(y));
    return (KOR_V8u16)vcombine_u16(vshrn_n_u32(lo, 16), vshrn_n_u32(hi, 16));
#else
    typedef Uint32 V8u32 __attribute__((vector_size(32)));
    return __builtin_convertvector(
        (__builtin_convertvector(a, V8u32) * __builtin_convertvector(b, V8u32)) >> 16, KOR_V8u16);
#endif
}

// The blend of video_alpha.h in every lane, t = pre + d * inv and then
// (t + (t >> 8)) >> 8, which for t up to 65535 is the high half of t * 257.
static inline KOR_V8u16 blend_lanes_hi(KOR_V8u16 pre, KOR_V8u16 d, KOR_V8u16 inv)
{
    return mulhi_lanes(pre + d * inv, lanes(257));
}

// A channel's values of eight 2-byte pixels as the 8-bit colours they
// stand for (the bits repeated, as SDL reads them back).
static inline KOR_V8u16 expand_lanes(KOR_V8u16 d, Uint32 mask, int shift, int loss)
{
    KOR_V8u16 v = (d >> shift) & lanes((Uint16)(mask >> shift));
    return (v << loss) + (v >> (8 - (loss << 1)));
}

// The channel value whose colour lies nearest to each lane's 8-bit colour
// c, as the channel tables have it: (c * (2^bits - 1) + round) >> 8.
static inline KOR_V8u16 nearest_lanes(KOR_V8u16 c, int loss, int round)
{
    return (c * lanes((Uint16)(255 >> loss)) + lanes((Uint16)round)) >> 8;
}

// A channel of eight 2-byte pixels as the 8-bit colours they stand for (the
// bits repeated, as SDL reads them back): the channel moved to the top of
// the lane (up bits left, top its mask there) times (2^bits + 1) << (8 -
// bits), high half.
static inline KOR_V8u16 expand_top(KOR_V8u16 d, int up, Uint16 top, Uint16 times)
{
    return mulhi_lanes((d << up) & lanes(top), lanes(times));
}

// One channel's constants for the window draw.
struct KOR_WindowChannel {
    int up;          // left shift that moves the channel to the top of the lane
    Uint16 top;      // its mask there
    Uint16 times;    // (2^bits + 1) << (8 - bits)
    Uint16 most;     // 2^bits - 1
    Uint16 round;    // of the nearest-value formula
    int shift;       // where the channel lies in the pixel
};

static inline KOR_WindowChannel window_channel(int shift, int loss, int round)
{
    const int bits = 8 - loss;
    return {16 - shift - bits, (Uint16)(((1 << bits) - 1) << (16 - bits)), (Uint16)(((1 << bits) + 1) << (8 - bits)),
            (Uint16)((1 << bits) - 1), (Uint16)round, shift};
}

// One channel of eight pixels blended: the nearest channel value to the
// exact blend, in place.
static inline KOR_V8u16 blend_channel8(const KOR_WindowChannel& c, KOR_V8u16 d, KOR_V8u16 pre, KOR_V8u16 inv)
{
    const KOR_V8u16 v = blend_lanes_hi(pre, expand_top(d, c.up, c.top, c.times), inv);
    return ((v * lanes(c.most) + lanes(c.round)) >> 8) << c.shift;
}

// What the window draw onto a 2-byte target holds for a whole draw: the
// channels' constants, and the most 255 - a that is drawn.
struct KOR_Window16Draw {
    KOR_WindowChannel cr, cg, cb;
    int most;
    KOR_V8u16 most_lanes;
};

// A window of eight 2-byte target pixels at to blended with its tints t.
static inline void blend_window16(Uint16* to, const Uint16* t, const KOR_Window16Draw& w)
{
    KOR_V8u16 d, pr, pg, pb, v;
    memcpy(&d, to, 16);
    memcpy(&pr, t, 16);
    memcpy(&pg, t + 8, 16);
    memcpy(&pb, t + 16, 16);
    memcpy(&v, t + 24, 16);
    KOR_V8u16 out =
        blend_channel8(w.cr, d, pr, v) | blend_channel8(w.cg, d, pg, v) | blend_channel8(w.cb, d, pb, v);
    // A faint pixel, or one not of the window, puts back what was there.
    const KOR_V8u16 drawn = (KOR_V8u16)(v <= w.most_lanes);
    out = (out & drawn) | (d & ~drawn);
    memcpy(to, &out, 16);
}

// A window reaching outside the block's columns (or of a format the
// nearest-value formula does not fit), pixel by pixel: only its pixels
// inside columns left to right - 1 (to[x] being column x).
static inline void blend_window16_pixels(const KOR_BlendFormat& f, Uint16* to, int x, const Uint16* t, int left,
                                         int right, int most)
{
    for (int k = 0; k < kWindow2; k++) {
        const int c = x + k;
        if (c < left || c >= right || t[24 + k] > most) continue;
        const KOR_Tint tint = {t[k], t[8 + k], t[16 + k], t[24 + k]};
        blend16(f, to + c, tint);
    }
}

// The window draw's record for a 2-byte format f, drawing pixels whose
// 255 - a is at most most.
template <bool Is565>
static inline KOR_Window16Draw window16_draw(const KOR_BlendFormat& f, int most)
{
    KOR_Window16Draw w;
    w.cr = Is565 ? KOR_WindowChannel{0, 0xF800, 264, 31, 131, 11} : window_channel(f.rshift, f.rloss, f.rround);
    w.cg = Is565 ? KOR_WindowChannel{5, 0xFC00, 260, 63, 129, 5} : window_channel(f.gshift, f.gloss, f.ground);
    w.cb = Is565 ? KOR_WindowChannel{11, 0xF800, 264, 31, 131, 0} : window_channel(f.bshift, f.bloss, f.bround);
    w.most = most;
    w.most_lanes = lanes((Uint16)most);
    return w;
}

// The translucent pixels of the block's rows onto a 2-byte target, a window
// of eight neighbouring pixels a vector, loaded, blended and stored as it
// lies in the row; pixels whose 255 - a is over most (faint ones, and those
// not of the window) keep their target pixel. With Clipped, a window that
// reaches outside the block's columns is blended pixel by pixel, only its
// pixels inside. Formats the nearest-value formula does not fit are
// blended pixel by pixel. With Is565 the format is 5-6-5 with red on top
// (the handheld's and most 16-bit displays'), its constants folded in.
template <bool Clipped, bool Is565>
static void blend_windows16(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b, int most)
{
    const KOR_BlendFormat& f = *runs->blend;
    const KOR_Window16Draw w = window16_draw<Is565>(f, most);
    const Uint16* tints = runs->tints;
    const Uint16* wx = runs->wx;
    const Uint32* first = runs->wfirst;
    const int left = b.sx, right = b.sx + b.w;
    const bool vectors = f.rround >= 0 && f.ground >= 0 && f.bround >= 0;
    if (!Clipped && vectors) {
        // Whole rows: the block's windows one after another, each at its
        // row and column.
        const Uint16* wy = runs->wy;
        for (Uint32 i = first[b.sy], end = first[b.sy + b.h]; i < end; i++) {
            Uint16* p = (Uint16*)(row + (size_t)(wy[i] - b.sy) * pitch) + wx[i];
            blend_window16(p, tints + (size_t)i * kWindowTints, w);
        }
        return;
    }
    for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
        Uint16* to = (Uint16*)row - left;  // column x of the frame is to[x]
        for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
            const int x = wx[i];
            const Uint16* t = tints + (size_t)i * kWindowTints;
            if (!vectors || (Clipped && (x < left || x + kWindow2 > right))) {
                blend_window16_pixels(f, to, x, t, left, right, most);
            } else {
                blend_window16(to + x, t, w);
            }
        }
    }
}

#if KOR_BLEND_AVX2
typedef Uint16 KOR_V16u16 __attribute__((vector_size(32)));

// One channel of two windows (sixteen pixels) blended, as blend_channel8.
__attribute__((target("avx2"))) static inline KOR_V16u16 blend_channel16(const KOR_WindowChannel& c, KOR_V16u16 d,
                                                                         KOR_V16u16 pre, KOR_V16u16 inv)
{
    const KOR_V16u16 top = (KOR_V16u16)_mm256_set1_epi16((short)c.top);
    const KOR_V16u16 times = (KOR_V16u16)_mm256_set1_epi16((short)c.times);
    const KOR_V16u16 most = (KOR_V16u16)_mm256_set1_epi16((short)c.most);
    const KOR_V16u16 round = (KOR_V16u16)_mm256_set1_epi16((short)c.round);
    const KOR_V16u16 d8 = (KOR_V16u16)_mm256_mulhi_epu16((__m256i)((d << c.up) & top), (__m256i)times);
    const KOR_V16u16 v =
        (KOR_V16u16)_mm256_mulhi_epu16((__m256i)(pre + d8 * inv), _mm256_set1_epi16(257));
    return ((v * most + round) >> 8) << c.shift;
}

// The 32 bytes of two windows' tints at offset k of each.
__attribute__((target("avx2"))) static inline KOR_V16u16 pair_lanes(const Uint16* t0, const Uint16* t1, int k)
{
    return (KOR_V16u16)_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)(t0 + k))),
                                               _mm_loadu_si128((const __m128i*)(t1 + k)), 1);
}

// Two windows of eight 2-byte target pixels, at p0 and p1 (not
// overlapping), blended with their tints t0 and t1.
__attribute__((target("avx2"))) static inline void blend_window_pair16(Uint16* p0, const Uint16* t0, Uint16* p1,
                                                                       const Uint16* t1, const KOR_Window16Draw& w)
{
    const KOR_V16u16 d = (KOR_V16u16)_mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)p0)), _mm_loadu_si128((const __m128i*)p1), 1);
    const KOR_V16u16 v = pair_lanes(t0, t1, 24);
    KOR_V16u16 out = blend_channel16(w.cr, d, pair_lanes(t0, t1, 0), v) |
                     blend_channel16(w.cg, d, pair_lanes(t0, t1, 8), v) | blend_channel16(w.cb, d, pair_lanes(t0, t1, 16), v);
    const KOR_V16u16 most_lanes = (KOR_V16u16)_mm256_set1_epi16((short)w.most);
    // v <= most, unsigned: the saturated difference is zero.
    const KOR_V16u16 drawn = (KOR_V16u16)_mm256_cmpeq_epi16(_mm256_subs_epu16((__m256i)v, (__m256i)most_lanes),
                                                            _mm256_setzero_si256());
    out = (out & drawn) | (d & ~drawn);
    _mm_storeu_si128((__m128i*)p0, _mm256_castsi256_si128((__m256i)out));
    _mm_storeu_si128((__m128i*)p1, _mm256_extracti128_si256((__m256i)out, 1));
}

// Takes the window at p with tints t: it waits, or is drawn with the one
// waiting, or, overlapping it, lets that one be drawn alone and waits.
__attribute__((target("avx2"))) static inline void take_window16(Uint16*& waiting, const Uint16*& waiting_tints,
                                                                 Uint16* p, const Uint16* t, const KOR_Window16Draw& w)
{
    if (waiting == NULL) {
        waiting = p;
        waiting_tints = t;
    } else if (p < waiting + kWindow2) {
        blend_window16(waiting, waiting_tints, w);
        waiting = p;
        waiting_tints = t;
    } else {
        blend_window_pair16(waiting, waiting_tints, p, t, w);
        waiting = NULL;
    }
}

// blend_windows16 with two windows a vector: each window that can be drawn
// whole waits for the next, and the two are drawn together, across rows; a
// window overlapping the one waiting (a row's last, moved left at the
// frame's edge) lets that one be drawn alone first.
template <bool Clipped, bool Is565>
__attribute__((target("avx2"))) static void blend_windows16_avx2(const KOR_FrameRuns* runs, Uint8* row, int pitch,
                                                                 const KOR_Block& b, int most)
{
    const KOR_BlendFormat& f = *runs->blend;
    const KOR_Window16Draw w = window16_draw<Is565>(f, most);
    const Uint16* tints = runs->tints;
    const Uint16* wx = runs->wx;
    const Uint32* first = runs->wfirst;
    const int left = b.sx, right = b.sx + b.w;
    Uint16* waiting = NULL;
    const Uint16* waiting_tints = NULL;
    if (!Clipped) {
        const Uint16* wy = runs->wy;
        for (Uint32 i = first[b.sy], end = first[b.sy + b.h]; i < end; i++) {
            take_window16(waiting, waiting_tints, (Uint16*)(row + (size_t)(wy[i] - b.sy) * pitch) + wx[i],
                          tints + (size_t)i * kWindowTints, w);
        }
    } else {
        for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
            Uint16* to = (Uint16*)row - left;  // column x of the frame is to[x]
            for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
                const int x = wx[i];
                const Uint16* t = tints + (size_t)i * kWindowTints;
                if (x < left || x + kWindow2 > right) blend_window16_pixels(f, to, x, t, left, right, most);
                else take_window16(waiting, waiting_tints, to + x, t, w);
            }
        }
    }
    if (waiting != NULL) blend_window16(waiting, waiting_tints, w);
}

static bool g_avx2_allowed = true;

// Whether the processor runs AVX2 code, and it is allowed.
static bool has_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && g_avx2_allowed;
}
#endif

void KOR_BlendAllowAVX2(int on)
{
#if KOR_BLEND_AVX2
    g_avx2_allowed = on != 0;
#else
    (void)on;
#endif
}

// A window of four 4-byte target pixels at to blended with its tints t.
static inline void blend_window32(Uint8* to, const Uint16* t)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), times = _mm_set1_epi16(257);
    const __m128i d = _mm_loadu_si128((const __m128i*)to);
    const __m128i* tv = (const __m128i*)t;
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_loadu_si128(tv + 2));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_loadu_si128(tv + 3));
    lo = _mm_mulhi_epu16(_mm_add_epi16(lo, _mm_loadu_si128(tv)), times);
    hi = _mm_mulhi_epu16(_mm_add_epi16(hi, _mm_loadu_si128(tv + 1)), times);
    _mm_storeu_si128((__m128i*)to, _mm_packus_epi16(lo, hi));
#else
    KOR_V8u8 d0, d1;
    KOR_V8u16 p0, p1, v0, v1;
    memcpy(&d0, to, 8);
    memcpy(&d1, to + 8, 8);
    memcpy(&p0, t, 16);
    memcpy(&p1, t + 8, 16);
    memcpy(&v0, t + 16, 16);
    memcpy(&v1, t + 24, 16);
    const KOR_V8u8 o0 = __builtin_convertvector(blend_lanes_hi(p0, __builtin_convertvector(d0, KOR_V8u16), v0), KOR_V8u8);
    const KOR_V8u8 o1 = __builtin_convertvector(blend_lanes_hi(p1, __builtin_convertvector(d1, KOR_V8u16), v1), KOR_V8u8);
    memcpy(to, &o0, 8);
    memcpy(to + 8, &o1, 8);
#endif
}

// A window of four 4-byte pixels reaching outside the block's columns,
// pixel by pixel: only its pixels inside columns left to right - 1 (column
// x at to + 4x).
static inline void blend_window32_pixels(Uint8* to, int x, const Uint16* t, int left, int right)
{
    for (int k = 0; k < kWindow4; k++) {
        const int c = x + k;
        if (c < left || c >= right) continue;
        Uint8* p = to + 4 * c;
        for (int byte = 0; byte < 4; byte++) {
            p[byte] = (Uint8)blend_channel(t[4 * k + byte], p[byte], t[16 + 4 * k + byte]);
        }
    }
}

// The translucent pixels of the block's rows onto a 4-byte target, a window
// of four neighbouring pixels (16 bytes) as two vectors of two pixels; with
// Clipped, a window reaching outside the block's columns pixel by pixel.
template <bool Clipped>
static void blend_windows32(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    const Uint16* tints = runs->tints;
    const Uint16* wx = runs->wx;
    const Uint32* first = runs->wfirst;
    const int left = b.sx, right = b.sx + b.w;
    for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
        Uint8* to = row - (ptrdiff_t)left * 4;  // column x of the frame is at to + 4x
        for (Uint32 i = first[y], end = first[y + 1]; i < end; i++) {
            const int x = wx[i];
            const Uint16* t = tints + (size_t)i * kWindowTints;
            if (Clipped && (x < left || x + kWindow4 > right)) blend_window32_pixels(to, x, t, left, right);
            else blend_window32(to + 4 * x, t);
        }
    }
}


// The translucent pixels onto a 2-byte target, with AVX2 where it may be.
template <bool Clipped, bool Is565>
static void draw_windows16(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b, int most)
{
#if KOR_BLEND_AVX2
    const KOR_BlendFormat& f = *runs->blend;
    if (f.rround >= 0 && f.ground >= 0 && f.bround >= 0 && has_avx2()) {
        blend_windows16_avx2<Clipped, Is565>(runs, row, pitch, b, most);
        return;
    }
#endif
    blend_windows16<Clipped, Is565>(runs, row, pitch, b, most);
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
    const int pitch = dst->pitch;
    // The target's pixel under the block's top-left corner.
    Uint8* row = (Uint8*)dst->pixels + (size_t)b.dy * pitch + (size_t)b.dx * runs->bpp;
    switch (runs->copy) {
    case KOR_COPY_INLINE: copy_runs<KOR_COPY_INLINE>(runs, row, pitch, b); break;
    case KOR_COPY_MEMCPY: copy_runs<KOR_COPY_MEMCPY>(runs, row, pitch, b); break;
    default: copy_runs<KOR_COPY_MIXED>(runs, row, pitch, b); break;
    }
    if (runs->blend != NULL) {
        if (runs->bpp == 2) {
            const int most = 255 - KOR_GetAlphaThreshold();
            const KOR_BlendFormat& bf = *runs->blend;
            const bool is565 = bf.rmask == 0xF800 && bf.gmask == 0x07E0 && bf.bmask == 0x001F;
            const bool whole = b.sx == 0 && b.w == runs->w && runs->w >= kWindow2;
            if (is565 && whole) draw_windows16<false, true>(runs, row, pitch, b, most);
            else if (is565) draw_windows16<true, true>(runs, row, pitch, b, most);
            else if (whole) draw_windows16<false, false>(runs, row, pitch, b, most);
            else draw_windows16<true, false>(runs, row, pitch, b, most);
        } else {
            const bool whole = b.sx == 0 && b.w == runs->w && runs->w >= kWindow4;
            if (whole) blend_windows32<false>(runs, row, pitch, b);
            else blend_windows32<true>(runs, row, pitch, b);
        }
    }
    if (lock) SDL_UnlockSurface(dst);
    return true;
}

// ---------------------------------------------------------------------------
// Images with alpha, pixel by pixel
// ---------------------------------------------------------------------------

// One pixel of an image with alpha onto the target, as the exact blend has
// it: alpha 0 (or, at 16 bits, below least) leaves it, 255 puts the colour
// as SDL_MapRGB does, anything else blends.
template <int Bpp>
static inline void blend_pixel(const SDL_PixelFormat* sf, const KOR_BlendFormat& f, Uint32 p, Uint8* to, int least)
{
    const int a = (int)((p >> sf->Ashift) & 0xFF);
    if (a == 0 || a < least) return;
    const int r = (int)((p >> sf->Rshift) & 0xFF), g = (int)((p >> sf->Gshift) & 0xFF), b = (int)((p >> sf->Bshift) & 0xFF);
    if (a == 255) {
        Uint32 v = ((Uint32)(r >> f.rloss) << f.rshift) | ((Uint32)(g >> f.gloss) << f.gshift) |
                   ((Uint32)(b >> f.bloss) << f.bshift);
        if (Bpp == 2) *(Uint16*)to = (Uint16)v;
        else *(Uint32*)to = v;
        return;
    }
    const KOR_Tint t = make_tint(r, g, b, a);
    if (Bpp == 2) blend16(f, (Uint16*)to, t);
    else blend32(f, (Uint32*)to, t);
}

typedef Uint32 KOR_V8u32 __attribute__((vector_size(32)));
typedef Uint64 KOR_V2u64 __attribute__((vector_size(16)));

// Two image pixels at from onto the 4-byte target pixels at to (as in
// blend_image_row32).
static inline void blend_image_pair32(const Uint8* from, Uint8* to, int alpha_lane, KOR_V8u16 alpha_lanes)
{
    KOR_V8u8 s8, d8;
    memcpy(&s8, from, 8);
    memcpy(&d8, to, 8);
    const KOR_V8u16 src = __builtin_convertvector(s8, KOR_V8u16), d = __builtin_convertvector(d8, KOR_V8u16);
    // Each pixel's alpha into its four lanes, with shifts of 64-bit lanes.
    KOR_V2u64 spread = ((KOR_V2u64)src >> (16 * alpha_lane)) & (KOR_V2u64){0xFF, 0xFF};
    spread |= spread << 16;
    spread |= spread << 32;
    const KOR_V8u16 a = (KOR_V8u16)spread;
    const KOR_V8u16 pre = (src * a + lanes(128)) & ~alpha_lanes;
    const KOR_V8u16 inv = ((lanes(255) - a) & ~alpha_lanes) | ((KOR_V8u16)(a == lanes(0)) & alpha_lanes & lanes(255));
    KOR_V8u8 o = __builtin_convertvector(blend_lanes_hi(pre, d, inv), KOR_V8u8);
    memcpy(to, &o, 8);
}

// A row of w image pixels onto a 4-byte target whose colour bytes lie where
// the image's do: two pixels a vector, every lane blended (alpha 255 gives
// the colour, 0 the target, exactly); the image's alpha byte is the
// target's unused one, which becomes 0 where the image is drawn.
static void blend_image_row32(const SDL_PixelFormat* sf, const KOR_BlendFormat& f, const Uint8* from, Uint8* to, int w)
{
    const int as = sf->Ashift;
    const int alpha_lane = SDL_BYTEORDER == SDL_LIL_ENDIAN ? as / 8 : 3 - as / 8;
    KOR_V8u16 alpha_lanes = lanes(0);
    alpha_lanes[alpha_lane] = 0xFFFF;
    alpha_lanes[alpha_lane + 4] = 0xFFFF;
    int x = 0;
    // Four pixels at a time that are all transparent are skipped, all
    // opaque copied (their alpha byte cleared), as most pixels of real art.
    const Uint64 amask2 = (Uint64)sf->Amask | ((Uint64)sf->Amask << 32);
    for (; x + 4 <= w; x += 4) {
        Uint64 q[2];
        memcpy(q, from + 4 * x, 16);
        if (((q[0] | q[1]) & amask2) == 0) continue;
        if ((q[0] & q[1] & amask2) == amask2) {
            q[0] &= ~amask2;
            q[1] &= ~amask2;
            memcpy(to + 4 * x, q, 16);
            continue;
        }
        blend_image_pair32(from + 4 * x, to + 4 * x, alpha_lane, alpha_lanes);
        blend_image_pair32(from + 4 * x + 8, to + 4 * x + 8, alpha_lane, alpha_lanes);
    }
    for (; x + 2 <= w; x += 2) blend_image_pair32(from + 4 * x, to + 4 * x, alpha_lane, alpha_lanes);
    if (x < w) {
        Uint32 p;
        memcpy(&p, from + 4 * x, 4);
        blend_pixel<4>(sf, f, p, to + 4 * x, 0);
    }
}

// A row of w image pixels onto a 5-6-5 (or any 2-byte format the nearest
// value formula fits) target, eight pixels a vector.
static void blend_image_row16(const SDL_PixelFormat* sf, const KOR_BlendFormat& f, const Uint8* from, Uint8* to, int w,
                              int least)
{
    const int rs = sf->Rshift, gs = sf->Gshift, bs = sf->Bshift, as = sf->Ashift;
    const KOR_V8u16 least_lanes = lanes((Uint16)(least > 1 ? least : 1));
    int x = 0;
    const Uint64 amask2 = (Uint64)sf->Amask | ((Uint64)sf->Amask << 32);
    for (; x + 8 <= w; x += 8) {
        Uint64 q[4];
        memcpy(q, from + 4 * x, 32);
        // Eight pixels all transparent: nothing to do.
        if (((q[0] | q[1] | q[2] | q[3]) & amask2) == 0) continue;
        KOR_V8u32 p;
        KOR_V8u16 d;
        memcpy(&p, from + 4 * x, 32);
        memcpy(&d, to + 2 * x, 16);
        const KOR_V8u32 byte = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const KOR_V8u16 r = __builtin_convertvector((p >> rs) & byte, KOR_V8u16);
        const KOR_V8u16 g = __builtin_convertvector((p >> gs) & byte, KOR_V8u16);
        const KOR_V8u16 b = __builtin_convertvector((p >> bs) & byte, KOR_V8u16);
        const KOR_V8u16 a = __builtin_convertvector((p >> as) & byte, KOR_V8u16);
        const KOR_V8u16 inv = lanes(255) - a;
        const KOR_V8u16 br = blend_lanes_hi(r * a + lanes(128), expand_lanes(d, f.rmask, f.rshift, f.rloss), inv);
        const KOR_V8u16 bg = blend_lanes_hi(g * a + lanes(128), expand_lanes(d, f.gmask, f.gshift, f.gloss), inv);
        const KOR_V8u16 bb = blend_lanes_hi(b * a + lanes(128), expand_lanes(d, f.bmask, f.bshift, f.bloss), inv);
        KOR_V8u16 out = (nearest_lanes(br, f.rloss, f.rround) << f.rshift) |
                        (nearest_lanes(bg, f.gloss, f.ground) << f.gshift) |
                        (nearest_lanes(bb, f.bloss, f.bround) << f.bshift);
        const KOR_V8u16 opaque = ((r >> f.rloss) << f.rshift) | ((g >> f.gloss) << f.gshift) | ((b >> f.bloss) << f.bshift);
        const KOR_V8u16 full = (KOR_V8u16)(a == lanes(255)), drawn = (KOR_V8u16)(a >= least_lanes);
        out = (opaque & full) | (out & ~full);
        out = (out & drawn) | (d & ~drawn);
        memcpy(to + 2 * x, &out, 16);
    }
    for (; x < w; x++) {
        Uint32 p;
        memcpy(&p, from + 4 * x, 4);
        blend_pixel<2>(sf, f, p, to + 2 * x, least);
    }
}

template <int Bpp>
static void blend_block(const SDL_PixelFormat* sf, const Uint8* from, int src_pitch, const KOR_BlendFormat& f,
                        Uint8* to, int dst_pitch, int w, int h)
{
    const int least = Bpp == 2 ? KOR_GetAlphaThreshold() : 0;
    const bool rows32 = Bpp == 4 && sf->Rmask == f.rmask && sf->Gmask == f.gmask && sf->Bmask == f.bmask;
    const bool rows16 = Bpp == 2 && f.rround >= 0 && f.ground >= 0 && f.bround >= 0;
    for (int y = 0; y < h; y++, from += src_pitch, to += dst_pitch) {
        if (rows32) {
            blend_image_row32(sf, f, from, to, w);
        } else if (rows16) {
            blend_image_row16(sf, f, from, to, w, least);
        } else {
            for (int x = 0; x < w; x++) {
                Uint32 p;
                memcpy(&p, from + 4 * x, 4);
                blend_pixel<Bpp>(sf, f, p, to + (size_t)x * Bpp, least);
            }
        }
    }
}

// The mark of KOR_MarkBlended: "KORA".
static const Uint32 kBlendedMark = 0x4B4F5241u;

void KOR_MarkBlended(SDL_Surface* image)
{
    if (image != NULL) image->unused1 = kBlendedMark;
}

bool KOR_BlendBlock(SDL_Surface* src, SDL_Surface* dst, const KOR_Block& b)
{
    if (src->unused1 != kBlendedMark) return false;
    const SDL_PixelFormat* sf = src->format;
    // Pixels at hand (no RLE, no lock), 8-bit channels with alpha, the
    // image's own alpha opaque; a target whose format the blend writes.
    if ((src->flags & SDL_SRCALPHA) == 0 || sf->Amask == 0 || !rgba8888(sf) || sf->alpha != SDL_ALPHA_OPAQUE ||
        SDL_MUSTLOCK(src) || src->locked || dst->locked || src->pixels == NULL) {
        return false;
    }
    const KOR_BlendFormat* f = blend_format(dst->format);
    if (f == NULL) return false;
    bool lock = SDL_MUSTLOCK(dst);
    if (lock && SDL_LockSurface(dst) < 0) return false;
    const Uint8* from = (const Uint8*)src->pixels + (size_t)b.sy * src->pitch + (size_t)b.sx * 4;
    Uint8* to = (Uint8*)dst->pixels + (size_t)b.dy * dst->pitch + (size_t)b.dx * f->bpp;
    if (f->bpp == 2) blend_block<2>(sf, from, src->pitch, *f, to, dst->pitch, b.w, b.h);
    else blend_block<4>(sf, from, src->pitch, *f, to, dst->pitch, b.w, b.h);
    if (lock) SDL_UnlockSurface(dst);
    return true;
}
