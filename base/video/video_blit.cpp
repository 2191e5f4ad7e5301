#include "internal/video_blit.h"

#include "video_alpha.h"

#include <new>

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
// for a format the blend does not write. A game has one display, so a few
// slots are plenty; no draw ever allocates.
static const KOR_BlendFormat* blend_format(const SDL_PixelFormat* f)
{
    static KOR_BlendFormat slots[4];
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
    if (used == 4) return NULL;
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
    Uint32* tfirst;                       // h + 1 entries: translucent runs (alpha frames)
    KOR_Run* truns;
    Uint16* tints;                        // translucent pixels' tints, laid out for the draw (put_tint)
    Uint32 ntints;                        // translucent pixels
    Uint16* txs;                          // 2-byte targets: each translucent pixel's column
    Uint32* trow;                         // 2-byte targets: h + 1 entries, row y's first translucent pixel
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
    delete[] runs->tfirst;
    delete[] runs->truns;
    delete[] runs->tints;
    delete[] runs->txs;
    delete[] runs->trow;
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

// The tints of an alpha frame's translucent pixels, n of them, 8 values a
// pixel, laid out for vectors of 16 bytes:
// - for 4-byte targets, pixel i's s * a + 128 for the channel in each byte
//   of the target pixel (0 for its unused byte) at [4i, 4i + 4), and its
//   255 - a for each byte (0 for the unused one) at [4n + 4i, 4n + 4i + 4),
//   so that two pixels blend as one vector of eight 16-bit lanes;
// - for 2-byte targets, red, green and blue s * a + 128 and 255 - a in four
//   arrays of n + 8 (eight to spare, so that a vector of eight may be read
//   from any pixel): [i], [N + i], [2N + i], [3N + i] with N = n + 8.
// Both kinds have room for (n + 8) * 8 values, zero where nothing is put.
static Uint32 tint_stride(const KOR_FrameRuns* runs)
{
    return runs->ntints + 8;
}

static void put_tint(KOR_FrameRuns* out, const KOR_BlendFormat* f, Uint32 i, int r, int g, int b, int a)
{
    Uint16* t = out->tints;
    const Uint32 n = f->bpp == 4 ? out->ntints : tint_stride(out);
    if (f->bpp == 4) {
        for (int byte = 0; byte < 4; byte++) {
            int shift = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 8 * byte : 24 - 8 * byte;
            int c = shift == f->rshift ? r : shift == f->gshift ? g : shift == f->bshift ? b : -1;
            t[4 * i + byte] = c < 0 ? 0 : (Uint16)(c * a + 128);
            t[4 * n + 4 * i + byte] = c < 0 ? 0 : (Uint16)(255 - a);
        }
    } else {
        t[i] = (Uint16)(r * a + 128);
        t[n + i] = (Uint16)(g * a + 128);
        t[2 * n + i] = (Uint16)(b * a + 128);
        t[3 * n + i] = (Uint16)(255 - a);
    }
}

// An alpha frame, for a target of format target: its opaque pixels as
// that format holds them (SDL_MapRGB, as SDL converts an opaque image), its
// translucent pixels as tints, its transparent pixels left out.
static KOR_FrameRuns* alpha_runs(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    const KOR_BlendFormat* blend = blend_format(target);
    if (blend == NULL) return NULL;
    const SDL_PixelFormat* f = frame->format;
    const int w = frame->w, h = frame->h, bpp = blend->bpp;
    // The kind of each pixel: 0 transparent, 1 translucent, 2 opaque.
    auto kind = [&](int x, int y) {
        Uint32 p = *(const Uint32*)((const Uint8*)frame->pixels + (size_t)y * frame->pitch + (size_t)x * 4);
        Uint32 a = (p & f->Amask) >> f->Ashift;
        return a == 0 ? 0 : a == 255 ? 2 : 1;
    };
    size_t counts[3] = {0, 0, 0}, pixels[3] = {0, 0, 0};
    for (int y = 0; y < h; y++) {
        int before = 0;
        for (int x = 0; x < w; x++) {
            int k = kind(x, y);
            if (k != 0 && k != before) counts[k]++;
            pixels[k]++;
            before = k;
        }
    }
    if (pixels[2] * bpp > 0xFFFFFFFFu) return NULL;
    KOR_FrameRuns* out = new (std::nothrow) KOR_FrameRuns();
    if (out == NULL) return NULL;
    out->first = new (std::nothrow) Uint32[(size_t)h + 1];
    out->runs = new (std::nothrow) KOR_Run[counts[2] > 0 ? counts[2] : 1];
    out->pixels = new (std::nothrow) Uint8[pixels[2] > 0 ? pixels[2] * bpp : 1];
    out->tfirst = new (std::nothrow) Uint32[(size_t)h + 1];
    out->truns = new (std::nothrow) KOR_Run[counts[1] > 0 ? counts[1] : 1];
    out->tints = new (std::nothrow) Uint16[(pixels[1] + 8) * 8]();
    out->ntints = (Uint32)pixels[1];
    out->txs = new (std::nothrow) Uint16[pixels[1] + 8]();
    out->trow = new (std::nothrow) Uint32[(size_t)h + 1];
    if (out->first == NULL || out->runs == NULL || out->pixels == NULL || out->tfirst == NULL ||
        out->truns == NULL || out->tints == NULL || out->txs == NULL || out->trow == NULL) {
        KOR_FreeRuns(out);
        return NULL;
    }
    out->w = w;
    out->h = h;
    out->bpp = bpp;
    out->rmask = blend->rmask;
    out->gmask = blend->gmask;
    out->bmask = blend->bmask;
    out->amask = 0;
    out->blend = blend;
    SDL_PixelFormat* mapped = const_cast<SDL_PixelFormat*>(target);
    Uint32 n = 0, tn = 0, offset = 0, tint = 0;
    for (int y = 0; y < h; y++) {
        out->first[y] = n;
        out->tfirst[y] = tn;
        out->trow[y] = tint;
        int x = 0;
        while (x < w) {
            int k = kind(x, y), start = x;
            while (x < w && kind(x, y) == k) x++;
            if (k == 0) continue;
            for (int i = start; i < x; i++) {
                Uint8 r, g, b, a;
                Uint32 p = *(const Uint32*)((const Uint8*)frame->pixels + (size_t)y * frame->pitch + (size_t)i * 4);
                SDL_GetRGBA(p, frame->format, &r, &g, &b, &a);
                if (k == 2) {
                    Uint32 v = SDL_MapRGB(mapped, r, g, b);
                    if (bpp == 2) {
                        Uint16 v16 = (Uint16)v;
                        memcpy(out->pixels + offset + (size_t)(i - start) * 2, &v16, 2);
                    } else {
                        memcpy(out->pixels + offset + (size_t)(i - start) * 4, &v, 4);
                    }
                } else {
                    put_tint(out, blend, tint + (Uint32)(i - start), r, g, b, a);
                    out->txs[tint + (i - start)] = (Uint16)i;
                }
            }
            if (k == 2) {
                out->runs[n++] = {(Uint16)start, (Uint16)(x - start), offset};
                offset += (Uint32)((x - start) * bpp);
            } else {
                out->truns[tn++] = {(Uint16)start, (Uint16)(x - start), tint};
                tint += (Uint32)(x - start);
            }
        }
    }
    out->first[h] = n;
    out->tfirst[h] = tn;
    out->trow[h] = tint;
    out->copy = copy_kind(out->runs, n, bpp);
    return out;
}

KOR_FrameRuns* KOR_MakeRuns(SDL_Surface* frame)
{
    if (frame == NULL || frame->w < 1 || frame->h < 1 || frame->w > 65535) return NULL;
    const SDL_PixelFormat* f = frame->format;
    const bool alpha = (frame->flags & SDL_SRCALPHA) != 0 && f->Amask != 0;
    if (alpha) {
        // Drawn onto the display, whose format the runs are made for.
        SDL_Surface* display = SDL_GetVideoSurface();
        if (display == NULL || !rgba8888(f) || f->alpha != SDL_ALPHA_OPAQUE) return NULL;
    } else {
        if ((frame->flags & SDL_SRCCOLORKEY) == 0 || (frame->flags & SDL_SRCALPHA) != 0 || f->Amask != 0) {
            return NULL;
        }
        int bpp = f->BytesPerPixel;
        if (bpp < 2 || bpp > 4 || (bpp == 4 && rle_copies_fast())) return NULL;
    }
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return NULL;
    KOR_FrameRuns* out = alpha ? alpha_runs(frame, SDL_GetVideoSurface()->format) : keyed_runs(frame);
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    return out;
}

// ---------------------------------------------------------------------------
// Drawing runs
// ---------------------------------------------------------------------------

template <int Copy>
static inline void copy_run(Uint8* to, const Uint8* from, size_t n)
{
    if (Copy == KOR_COPY_INLINE || (Copy == KOR_COPY_MIXED && n <= kInlineBytes)) {
        KOR_CopyBytes(to, from, n);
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
typedef Uint16 KOR_V4u16 __attribute__((vector_size(8)));
typedef Uint8 KOR_V4u8 __attribute__((vector_size(4)));
typedef Sint16 KOR_V8s16 __attribute__((vector_size(16)));

// Eight lanes of v.
static inline KOR_V8u16 lanes(Uint16 v)
{
    return (KOR_V8u16){v, v, v, v, v, v, v, v};
}

// (t + (t >> 8)) >> 8 of every lane: the blend of video_alpha.h.
template <typename V>
static inline V blend_lanes(V pre, V d, V inv)
{
    V t = pre + d * inv;
    return (t + (t >> 8)) >> 8;
}

// n translucent pixels onto 4-byte target pixels at to, two at a time.
static inline void blend_span32(Uint8* to, const Uint16* pre, const Uint16* inv, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        KOR_V8u8 d8;
        KOR_V8u16 p, v;
        memcpy(&d8, to + 4 * i, 8);
        memcpy(&p, pre + 4 * i, 16);
        memcpy(&v, inv + 4 * i, 16);
        KOR_V8u8 o = __builtin_convertvector(blend_lanes(p, __builtin_convertvector(d8, KOR_V8u16), v), KOR_V8u8);
        memcpy(to + 4 * i, &o, 8);
    }
    if (i < n) {
        KOR_V4u8 d4;
        KOR_V4u16 p, v;
        memcpy(&d4, to + 4 * i, 4);
        memcpy(&p, pre + 4 * i, 8);
        memcpy(&v, inv + 4 * i, 8);
        KOR_V4u8 o = __builtin_convertvector(blend_lanes(p, __builtin_convertvector(d4, KOR_V4u16), v), KOR_V4u8);
        memcpy(to + 4 * i, &o, 4);
    }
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

// The translucent pixels of the block's rows onto a 2-byte target, eight
// at a time wherever they lie in the row: their target pixels are gathered
// into a vector, blended and put back; pixels whose 255 - a is over most
// keep their target pixel, and with Clipped only those inside the block's
// columns are read or written. Formats the nearest-value formula does not
// fit are blended one pixel at a time.
// With Is565 the format is 5-6-5 with red on top (the handheld's and most
// 16-bit displays'), its shifts and sizes constants the compiler folds in.
template <bool Clipped, bool Is565>
static void blend_rows16(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b, int most)
{
    const KOR_BlendFormat& f = *runs->blend;
    const Uint32 rmask = Is565 ? 0xF800 : f.rmask, gmask = Is565 ? 0x07E0 : f.gmask, bmask = Is565 ? 0x001F : f.bmask;
    const int rshift = Is565 ? 11 : f.rshift, gshift = Is565 ? 5 : f.gshift, bshift = Is565 ? 0 : f.bshift;
    const int rloss = Is565 ? 3 : f.rloss, gloss = Is565 ? 2 : f.gloss, bloss = Is565 ? 3 : f.bloss;
    const int rround = Is565 ? 131 : f.rround, ground = Is565 ? 129 : f.ground, bround = Is565 ? 131 : f.bround;
    const KOR_V8u16 most_lanes = lanes((Uint16)most);
    const Uint32 stride = tint_stride(runs);
    const Uint16* tr = runs->tints;
    const Uint16 *tg = tr + stride, *tb = tr + 2 * stride, *tinv = tr + 3 * stride;
    const Uint16* xs = runs->txs;
    const Uint32* first = runs->trow;
    const int left = b.sx, right = b.sx + b.w;
    const bool vectors = f.rround >= 0 && f.ground >= 0 && f.bround >= 0;
    for (int y = b.sy; y < b.sy + b.h; y++, row += pitch) {
        Uint16* to = (Uint16*)row - left;  // column x of the frame is to[x]
        Uint32 p = first[y];
        const Uint32 end = first[y + 1];
        if (vectors) {
            for (; p < end; p += 8) {
                const int count = end - p < 8 ? (int)(end - p) : 8;
                Uint16 under[8] = {0, 0, 0, 0, 0, 0, 0, 0}, put[8];
                const Uint16* x = xs + p;
                for (int k = 0; k < count; k++) {
                    if (!Clipped || (x[k] >= left && x[k] < right)) under[k] = to[x[k]];
                }
                KOR_V8u16 d, pr, pg, pb, v;
                memcpy(&d, under, 16);
                memcpy(&pr, tr + p, 16);
                memcpy(&pg, tg + p, 16);
                memcpy(&pb, tb + p, 16);
                memcpy(&v, tinv + p, 16);
                KOR_V8u16 r = blend_lanes(pr, expand_lanes(d, rmask, rshift, rloss), v);
                KOR_V8u16 g = blend_lanes(pg, expand_lanes(d, gmask, gshift, gloss), v);
                KOR_V8u16 bl = blend_lanes(pb, expand_lanes(d, bmask, bshift, bloss), v);
                KOR_V8u16 out = (nearest_lanes(r, rloss, rround) << rshift) | (nearest_lanes(g, gloss, ground) << gshift) |
                                (nearest_lanes(bl, bloss, bround) << bshift);
                // A faint pixel puts back what was there.
                KOR_V8u16 drawn = (KOR_V8u16)(v <= most_lanes);
                out = (out & drawn) | (d & ~drawn);
                memcpy(put, &out, 16);
                for (int k = 0; k < count; k++) {
                    if (!Clipped || (x[k] >= left && x[k] < right)) to[x[k]] = put[k];
                }
            }
        } else {
            for (; p < end; p++) {
                const int x = xs[p];
                if ((Clipped && (x < left || x >= right)) || tinv[p] > most) continue;
                const KOR_Tint t = {tr[p], tg[p], tb[p], tinv[p]};
                blend16(f, to + x, t);
            }
        }
    }
}

// The translucent runs of the block, blended over a 4-byte target.
static void blend_runs32(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    const int left = b.sx, right = b.sx + b.w;
    const Uint16* tints = runs->tints;
    const Uint32 n = runs->ntints;
    const KOR_Run* all = runs->truns;
    const Uint32* first = runs->tfirst;
    const KOR_Run* run = all + first[b.sy];
    for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
        for (const KOR_Run* end = all + first[y]; run < end; run++) {
            int x0 = run->x, x1 = x0 + run->length;
            Uint32 t = run->offset;
            if (x0 < left) {
                t += (Uint32)(left - x0);
                x0 = left;
            }
            if (x1 > right) x1 = right;
            if (x0 >= x1) continue;
            Uint8* to = row + (size_t)(x0 - left) * 4;
            blend_span32(to, tints + 4 * (size_t)t, tints + 4 * (size_t)n + 4 * (size_t)t, x1 - x0);
        }
    }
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
            const bool whole = b.sx == 0 && b.w == runs->w;
            if (is565 && whole) blend_rows16<false, true>(runs, row, pitch, b, most);
            else if (is565) blend_rows16<true, true>(runs, row, pitch, b, most);
            else if (whole) blend_rows16<false, false>(runs, row, pitch, b, most);
            else blend_rows16<true, false>(runs, row, pitch, b, most);
        } else {
            blend_runs32(runs, row, pitch, b);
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
    KOR_V8u8 o = __builtin_convertvector(blend_lanes(pre, d, inv), KOR_V8u8);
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
        const KOR_V8u16 br = blend_lanes(r * a + lanes(128), expand_lanes(d, f.rmask, f.rshift, f.rloss), inv);
        const KOR_V8u16 bg = blend_lanes(g * a + lanes(128), expand_lanes(d, f.gmask, f.gshift, f.gloss), inv);
        const KOR_V8u16 bb = blend_lanes(b * a + lanes(128), expand_lanes(d, f.bmask, f.bshift, f.bloss), inv);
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
