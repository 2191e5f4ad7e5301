#include "internal/video_blend.h"

#include <cstring>

#include "internal/video_lanes.h"
#include "video_alpha.h"

// The exact blend's target formats (their channel tables, made once a
// format) and the whole-image draw of images with alpha, pixel by pixel.

// ---------------------------------------------------------------------------
// Display formats the alpha draws know
// ---------------------------------------------------------------------------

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

const KOR_BlendFormat* KOR_BlendFormatOf(const SDL_PixelFormat* f)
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

bool KOR_Rgba8888(const SDL_PixelFormat* f)
{
    return f->BytesPerPixel == 4 && f->palette == NULL && mask_bits(f->Rmask, f->Rshift) == 8 &&
           mask_bits(f->Gmask, f->Gshift) == 8 && mask_bits(f->Bmask, f->Bshift) == 8 &&
           mask_bits(f->Amask, f->Ashift) == 8;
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
    const KOR_Tint t = KOR_MakeTint(r, g, b, a);
    if (Bpp == 2) KOR_Blend16(f, (Uint16*)to, t);
    else KOR_Blend32(f, (Uint32*)to, t);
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
    const KOR_V8u16 pre = (src * a + KOR_Lanes(128)) & ~alpha_lanes;
    const KOR_V8u16 inv = ((KOR_Lanes(255) - a) & ~alpha_lanes) | ((KOR_V8u16)(a == KOR_Lanes(0)) & alpha_lanes & KOR_Lanes(255));
    KOR_V8u8 o = __builtin_convertvector(KOR_BlendLanes(pre, d, inv), KOR_V8u8);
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
    KOR_V8u16 alpha_lanes = KOR_Lanes(0);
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
    const KOR_V8u16 least_lanes = KOR_Lanes((Uint16)(least > 1 ? least : 1));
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
        const KOR_V8u16 inv = KOR_Lanes(255) - a;
        const KOR_V8u16 br = KOR_BlendLanes(r * a + KOR_Lanes(128), KOR_ExpandLanes(d, f.rmask, f.rshift, f.rloss), inv);
        const KOR_V8u16 bg = KOR_BlendLanes(g * a + KOR_Lanes(128), KOR_ExpandLanes(d, f.gmask, f.gshift, f.gloss), inv);
        const KOR_V8u16 bb = KOR_BlendLanes(b * a + KOR_Lanes(128), KOR_ExpandLanes(d, f.bmask, f.bshift, f.bloss), inv);
        KOR_V8u16 out = (KOR_NearestLanes(br, f.rloss, f.rround) << f.rshift) |
                        (KOR_NearestLanes(bg, f.gloss, f.ground) << f.gshift) |
                        (KOR_NearestLanes(bb, f.bloss, f.bround) << f.bshift);
        const KOR_V8u16 opaque = ((r >> f.rloss) << f.rshift) | ((g >> f.gloss) << f.gshift) | ((b >> f.bloss) << f.bshift);
        const KOR_V8u16 full = (KOR_V8u16)(a == KOR_Lanes(255)), drawn = (KOR_V8u16)(a >= least_lanes);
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
    if ((src->flags & SDL_SRCALPHA) == 0 || sf->Amask == 0 || !KOR_Rgba8888(sf) || sf->alpha != SDL_ALPHA_OPAQUE ||
        SDL_MUSTLOCK(src) || src->locked || dst->locked || src->pixels == NULL) {
        return false;
    }
    const KOR_BlendFormat* f = KOR_BlendFormatOf(dst->format);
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
