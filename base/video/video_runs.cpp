#include "internal/video_runs.h"

#include <memory>
#include <new>

#include "internal/video_blend.h"
#include "internal/video_simd.h"
#include "video_alpha.h"

// A frame's runs: made once when the frame is loaded (keyed frames' opaque
// pixels as they are; alpha frames' opaque pixels in the display's format
// and their translucent pixels as tints in windows), and drawn by copying
// the runs and blending the windows (video_simd.h).

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

namespace {

// Row y's runs are runs[first[y]] to runs[first[y + 1] - 1], in order from
// left to right. An opaque run's pixels start at pixels + offset (bytes).
// A frame whose rows hold at most one run each (a disc, a figure, a block)
// has them one a row instead: runs[y] is row y's, of length 0 for a row
// without one (one_run_a_row).
struct Run {
    Uint16 x;       // first column
    Uint16 length;  // pixels
    Uint32 offset;
};

// How a frame's opaque runs are copied, chosen at load from their lengths:
// runs of a few pixels cost more in the call to memcpy than in the copy, so
// they are copied in place (KOR_CopyBytes); long runs go to memcpy.
enum CopyKind { COPY_INLINE, COPY_MEMCPY, COPY_MIXED };

// Runs up to this many bytes are copied in place.
const size_t kInlineBytes = KOR_COPY_BYTES_INLINE;

}  // namespace

struct KOR_FrameRuns {
    int w = 0, h = 0, bpp = 0;                    // the frame's size; bytes per pixel of what it draws
    Uint32 rmask = 0, gmask = 0, bmask = 0, amask = 0;  // the format a target must have
    int copy = 0;                                 // CopyKind of the opaque runs
    bool one_a_row = false;                       // runs[y] is row y's one run; rows before top and from
    int top = 0, bottom = 0;                      // bottom on have none
    std::unique_ptr<Uint32[]> first;              // h + 1 entries: opaque runs
    std::unique_ptr<Run[]> runs;
    std::unique_ptr<Uint8[]> pixels;
    const KOR_BlendFormat* blend = NULL;          // alpha frames: the target's format; null for keyed frames
    // Alpha frames' translucent pixels, in windows of KOR_WINDOW2 (2-byte
    // targets) or KOR_WINDOW4 (4-byte) neighbouring pixels of a row, each
    // drawn as one vector (video_simd.h says how their tints lie).
    std::unique_ptr<Uint32[]> wfirst;             // h + 1 entries: row y's windows are wfirst[y] to wfirst[y + 1] - 1
    std::unique_ptr<Uint16[]> wx;                 // each window's first column
    std::unique_ptr<Uint16[]> wy;                 // and its row
    std::unique_ptr<Uint16[]> tints;              // KOR_WINDOW_TINTS values a window
    Uint32 windows = 0;
    size_t bytes = 0;                             // what the runs hold in all, for the frame-set budget
};

namespace {

// The copy kind for runs of these lengths (in bytes).
int copy_kind(const Run* runs, size_t count, int bpp)
{
    size_t shorter = 0;
    for (size_t i = 0; i < count; i++) {
        if ((size_t)runs[i].length * bpp <= kInlineBytes) shorter++;
    }
    if (shorter == count) return COPY_INLINE;
    if (shorter == 0) return COPY_MEMCPY;
    return COPY_MIXED;
}

// New runs of a w by h frame with count opaque runs of opaque pixels of bpp
// bytes, and windows windows (0: none, a keyed frame); null when memory runs out.
KOR_FrameRuns* new_runs(int w, int h, int bpp, size_t count, size_t opaque, size_t windows, bool alpha)
{
    std::unique_ptr<KOR_FrameRuns> out(new (std::nothrow) KOR_FrameRuns());
    if (out == NULL) return NULL;
    out->first.reset(new (std::nothrow) Uint32[(size_t)h + 1]);
    out->runs.reset(new (std::nothrow) Run[count > 0 ? count : 1]);
    out->pixels.reset(new (std::nothrow) Uint8[opaque > 0 ? opaque * bpp : 1]);
    if (out->first == NULL || out->runs == NULL || out->pixels == NULL) return NULL;
    if (alpha) {
        out->wfirst.reset(new (std::nothrow) Uint32[(size_t)h + 1]);
        out->wx.reset(new (std::nothrow) Uint16[windows > 0 ? windows : 1]);
        out->wy.reset(new (std::nothrow) Uint16[windows > 0 ? windows : 1]);
        out->tints.reset(new (std::nothrow) Uint16[(windows > 0 ? windows : 1) * KOR_WINDOW_TINTS]);
        if (out->wfirst == NULL || out->wx == NULL || out->wy == NULL || out->tints == NULL) return NULL;
    }
    const size_t n = windows > 0 ? windows : 1;
    out->bytes = sizeof *out + ((size_t)h + 1) * sizeof(Uint32) + (count > 0 ? count : 1) * sizeof(Run) +
                 (opaque > 0 ? opaque * bpp : 1) +
                 (alpha ? ((size_t)h + 1) * sizeof(Uint32) + n * (2 * sizeof(Uint16) + KOR_WINDOW_TINTS * sizeof(Uint16)) : 0);
    out->w = w;
    out->h = h;
    out->bpp = bpp;
    return out.release();
}

// Lays the runs out one a row when no row holds more than one, so that a
// draw reads row y's run at runs[y] instead of looking up where it starts:
// what most sprites are (a figure, a disc, a block). Leaves them as they
// are when a row holds two or more, or when memory runs out.
void one_run_a_row(KOR_FrameRuns* out)
{
    const int h = out->h;
    const Uint32* first = out->first.get();
    int top = -1, bottom = 0;
    for (int y = 0; y < h; y++) {
        const Uint32 count = first[y + 1] - first[y];
        if (count > 1) return;
        if (count == 1 && top < 0) top = y;
        if (count == 1) bottom = y + 1;
    }
    const Uint32 count = first[h];
    std::unique_ptr<Run[]> rows(new (std::nothrow) Run[(size_t)h]);
    if (rows == NULL) return;
    Uint32 offset = 0;
    for (int y = 0; y < h; y++) {
        if (first[y + 1] > first[y]) {
            rows[y] = out->runs[first[y]];
            offset = rows[y].offset + (Uint32)rows[y].length * (Uint32)out->bpp;
        } else {
            rows[y] = {0, 0, offset};
        }
        out->first[y] = (Uint32)y;
    }
    out->first[h] = (Uint32)h;
    out->bytes += ((size_t)h - (count > 0 ? count : 1)) * sizeof(Run);
    out->runs = std::move(rows);
    out->one_a_row = true;
    out->top = top < 0 ? 0 : top;
    out->bottom = bottom;
}

// Calls put(start, length) for each run of pixels of row (w pixels of Bpp
// bytes) that are not key, from the left: the same scan counts a frame's
// runs and then fills them.
template <int Bpp, typename Put>
inline void each_unkeyed_run(const Uint8* row, int w, Uint32 key, Put put)
{
    auto keyed = [key](const Uint8* p) { return KOR_PixelValue(p, Bpp) == key; };
    int x = 0;
    while (x < w) {
        while (x < w && keyed(row + (size_t)x * Bpp)) x++;
        int start = x;
        while (x < w && !keyed(row + (size_t)x * Bpp)) x++;
        if (x > start) put(start, x - start);
    }
}

// A keyed frame of Bpp bytes a pixel: its pixels that are not the key, as
// they are.
template <int Bpp>
KOR_FrameRuns* keyed_runs_of(SDL_Surface* frame)
{
    const Uint32 key = frame->format->colorkey;
    const int w = frame->w, h = frame->h;
    auto row_at = [frame](int y) { return (const Uint8*)frame->pixels + (size_t)y * frame->pitch; };
    // Count first, then fill: one pass for the sizes, one for the data.
    size_t count = 0, opaque = 0;
    for (int y = 0; y < h; y++) {
        each_unkeyed_run<Bpp>(row_at(y), w, key, [&](int, int length) {
            count++;
            opaque += (size_t)length;
        });
    }
    if (opaque * Bpp > 0xFFFFFFFFu) return NULL;
    KOR_FrameRuns* out = new_runs(w, h, Bpp, count, opaque, 0, false);
    if (out == NULL) return NULL;
    out->rmask = frame->format->Rmask;
    out->gmask = frame->format->Gmask;
    out->bmask = frame->format->Bmask;
    out->amask = frame->format->Amask;
    Uint32 n = 0, offset = 0;
    for (int y = 0; y < h; y++) {
        out->first[y] = n;
        const Uint8* row = row_at(y);
        each_unkeyed_run<Bpp>(row, w, key, [&](int start, int length) {
            size_t bytes = (size_t)length * Bpp;
            memcpy(out->pixels.get() + offset, row + (size_t)start * Bpp, bytes);
            out->runs[n++] = {(Uint16)start, (Uint16)length, offset};
            offset += (Uint32)bytes;
        });
    }
    out->first[h] = n;
    out->copy = copy_kind(out->runs.get(), n, Bpp);
    one_run_a_row(out);
    return out;
}

// A keyed frame of 2 to 4 bytes a pixel, read at its own pixel size.
KOR_FrameRuns* keyed_runs(SDL_Surface* frame)
{
    switch (frame->format->BytesPerPixel) {
    case 2: return keyed_runs_of<2>(frame);
    case 3: return keyed_runs_of<3>(frame);
    default: return keyed_runs_of<4>(frame);
    }
}

// A pixel k of a window that is not one of its translucent pixels: it keeps
// the target's pixel.
void keep_window_pixel(Uint16* t, int bpp, int k)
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

// A translucent pixel k of a window: its tints (KOR_WINDOW_TINTS says where).
void put_window_pixel(Uint16* t, const KOR_BlendFormat* f, int k, int r, int g, int b, int a)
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
void place_windows(int w, int y, int span, Kind kind, Put put)
{
    int covered = -1;
    for (int x = 0; x < w; x++) {
        if (x <= covered || kind(x, y) != 1) continue;
        int start = w >= span && x > w - span ? w - span : x;
        put(start, covered);
        covered = start + span - 1;
    }
}

// An alpha frame's pixels as the runs read them.
class AlphaFrame {
public:
    AlphaFrame(SDL_Surface* frame) : f(frame) {}
    Uint32 pixel(int x, int y) const
    {
        return *(const Uint32*)((const Uint8*)f->pixels + (size_t)y * f->pitch + (size_t)x * 4);
    }
    // The kind of a pixel: 0 transparent, 1 translucent, 2 opaque.
    int kind(int x, int y) const
    {
        Uint32 a = (pixel(x, y) & f->format->Amask) >> f->format->Ashift;
        return a == 0 ? 0 : a == 255 ? 2 : 1;
    }
    SDL_Surface* f;
};

// Row y's opaque runs of an alpha frame into out, in the target's format
// (SDL_MapRGB, as SDL converts an opaque image), from run n and byte offset on.
void fill_opaque_row(const AlphaFrame& a, int y, SDL_PixelFormat* mapped, KOR_FrameRuns* out, Uint32& n,
                     Uint32& offset)
{
    const int w = a.f->w, bpp = out->bpp;
    int x = 0;
    while (x < w) {
        int k = a.kind(x, y), start = x;
        while (x < w && a.kind(x, y) == k) x++;
        if (k != 2) continue;
        for (int i = start; i < x; i++) {
            Uint8 r, g, b, al;
            SDL_GetRGBA(a.pixel(i, y), a.f->format, &r, &g, &b, &al);
            Uint32 v = SDL_MapRGB(mapped, r, g, b);
            if (bpp == 2) {
                Uint16 v16 = (Uint16)v;
                memcpy(out->pixels.get() + offset + (size_t)(i - start) * 2, &v16, 2);
            } else {
                memcpy(out->pixels.get() + offset + (size_t)(i - start) * 4, &v, 4);
            }
        }
        out->runs[n++] = {(Uint16)start, (Uint16)(x - start), offset};
        offset += (Uint32)((x - start) * bpp);
    }
}

// Row y's windows of an alpha frame into out, from window `window` on.
void fill_windows_row(const AlphaFrame& a, int y, int span, KOR_FrameRuns* out, Uint32& window)
{
    const int w = a.f->w;
    auto kind = [&](int x, int row) { return a.kind(x, row); };
    place_windows(w, y, span, kind, [&](int start, int covered) {
        Uint16* t = out->tints.get() + (size_t)window * KOR_WINDOW_TINTS;
        for (int k = 0; k < span; k++) {
            const int c = start + k;
            if (c >= w || c <= covered || a.kind(c, y) != 1) {
                keep_window_pixel(t, out->bpp, k);
                continue;
            }
            Uint8 r, g, b, al;
            SDL_GetRGBA(a.pixel(c, y), a.f->format, &r, &g, &b, &al);
            put_window_pixel(t, out->blend, k, r, g, b, al);
        }
        out->wx[window] = (Uint16)start;
        out->wy[window++] = (Uint16)y;
    });
}

// An alpha frame, for a target of format target: its opaque pixels as
// that format holds them, its translucent pixels as tints in windows, its
// transparent pixels left out.
KOR_FrameRuns* alpha_runs(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    const KOR_BlendFormat* blend = KOR_BlendFormatOf(target);
    if (blend == NULL || frame->h > 65535) return NULL;
    const AlphaFrame a(frame);
    const int w = frame->w, h = frame->h, bpp = blend->bpp;
    const int span = bpp == 2 ? KOR_WINDOW2 : KOR_WINDOW4;
    auto kind = [&](int x, int y) { return a.kind(x, y); };
    size_t runs = 0, opaque = 0, windows = 0;
    for (int y = 0; y < h; y++) {
        int before = 0;
        for (int x = 0; x < w; x++) {
            int k = a.kind(x, y);
            if (k == 2 && before != 2) runs++;
            if (k == 2) opaque++;
            before = k;
        }
        place_windows(w, y, span, kind, [&](int, int) { windows++; });
    }
    if (opaque * bpp > 0xFFFFFFFFu || windows > 0xFFFFFFFFu / KOR_WINDOW_TINTS) return NULL;
    KOR_FrameRuns* out = new_runs(w, h, bpp, runs, opaque, windows, true);
    if (out == NULL) return NULL;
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
        fill_opaque_row(a, y, mapped, out, n, offset);
        fill_windows_row(a, y, span, out, window);
    }
    out->first[h] = n;
    out->wfirst[h] = window;
    out->copy = copy_kind(out->runs.get(), n, bpp);
    one_run_a_row(out);
    return out;
}

// Encodes frame for drawing onto a target of format target (alpha frames)
// or of its own format (keyed frames; target unused).
KOR_FrameRuns* make_runs(SDL_Surface* frame, const SDL_PixelFormat* target)
{
    if (frame == NULL || frame->w < 1 || frame->h < 1 || frame->w > 65535) return NULL;
    const SDL_PixelFormat* f = frame->format;
    const bool alpha = (frame->flags & SDL_SRCALPHA) != 0 && f->Amask != 0;
    if (alpha) {
        if (target == NULL || !KOR_Rgba8888(f) || f->alpha != SDL_ALPHA_OPAQUE) return NULL;
    } else {
        if ((frame->flags & SDL_SRCCOLORKEY) == 0 || (frame->flags & SDL_SRCALPHA) != 0 || f->Amask != 0) {
            return NULL;
        }
        int bpp = f->BytesPerPixel;
        if (bpp < 2 || bpp > 4) return NULL;
    }
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) < 0) return NULL;
    KOR_FrameRuns* out = alpha ? alpha_runs(frame, target) : keyed_runs(frame);
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    return out;
}

}  // namespace

size_t KOR_RunsBytes(const KOR_FrameRuns* runs)
{
    return runs != NULL ? runs->bytes : 0;
}

void KOR_FreeRuns(KOR_FrameRuns* runs)
{
    delete runs;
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

namespace {

template <int Copy>
inline void copy_run(Uint8* to, const Uint8* from, size_t n)
{
    if (Copy == COPY_INLINE || (Copy == COPY_MIXED && n <= kInlineBytes)) {
        KOR_CopyBytes(to, from, n);
    } else if (Copy == COPY_MIXED && n <= 2 * kInlineBytes) {
        KOR_CopyBytesDouble(to, from, n);
    } else {
        memcpy(to, from, n);
    }
}

// One run clipped to columns left to right - 1, onto row (the target's
// pixel under column left).
template <int Bpp, int Copy>
inline void copy_clipped_run(Uint8* row, const Uint8* pixels, const Run& run, int left, int right)
{
    int x0 = run.x, x1 = x0 + run.length;
    Uint32 offset = run.offset;
    if (x0 < left) {
        offset += (Uint32)((left - x0) * Bpp);
        x0 = left;
    }
    if (x1 > right) x1 = right;
    if (x0 < x1) copy_run<Copy>(row + (size_t)(x0 - left) * Bpp, pixels + offset, (size_t)(x1 - x0) * Bpp);
}

// The opaque runs of rows b.sy to b.sy + b.h - 1, clipped to columns b.sx
// to b.sx + b.w - 1, onto row (the target's pixel under the block's top-left
// corner), Bpp bytes a pixel. Everything the loop reads is held locally, as
// memcpy could write anywhere as far as the compiler knows.
template <int Bpp, int Copy>
void copy_runs(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    const int left = b.sx, right = b.sx + b.w;
    const Uint8* pixels = runs->pixels.get();
    const Run* all = runs->runs.get();
    const Uint32* first = runs->first.get();
    const Run* run = all + first[b.sy];
    if (left == 0 && right == runs->w) {
        // Whole rows: no run needs clipping.
        for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
            for (const Run* end = all + first[y]; run < end; run++) {
                copy_run<Copy>(row + (size_t)run->x * Bpp, pixels + run->offset, (size_t)run->length * Bpp);
            }
        }
        return;
    }
    for (int y = b.sy + 1; y <= b.sy + b.h; y++, row += pitch) {
        for (const Run* end = all + first[y]; run < end; run++) {
            copy_clipped_run<Bpp, Copy>(row, pixels, *run, left, right);
        }
    }
}

// copy_runs for runs laid out one a row: rows without a run above and
// below are skipped, and each row's run is read at its row.
template <int Bpp, int Copy>
void copy_row_runs(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    int y0 = b.sy, y1 = b.sy + b.h;
    if (y0 < runs->top) {
        row += (ptrdiff_t)(runs->top - y0) * pitch;
        y0 = runs->top;
    }
    if (y1 > runs->bottom) y1 = runs->bottom;
    const Uint8* pixels = runs->pixels.get();
    const Run* run = runs->runs.get() + y0;
    const int left = b.sx, right = b.sx + b.w;
    if (left == 0 && right == runs->w) {
        for (int n = y1 - y0; n > 0; n--, run++, row += pitch) {
            copy_run<Copy>(row + (size_t)run->x * Bpp, pixels + run->offset, (size_t)run->length * Bpp);
        }
        return;
    }
    for (int n = y1 - y0; n > 0; n--, run++, row += pitch) {
        copy_clipped_run<Bpp, Copy>(row, pixels, *run, left, right);
    }
}

// The opaque runs of the block at Bpp bytes a pixel, by the frame's copy
// kind and layout.
template <int Bpp>
void copy_opaque(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    if (runs->one_a_row) {
        switch (runs->copy) {
        case COPY_INLINE: copy_row_runs<Bpp, COPY_INLINE>(runs, row, pitch, b); break;
        case COPY_MEMCPY: copy_row_runs<Bpp, COPY_MEMCPY>(runs, row, pitch, b); break;
        default: copy_row_runs<Bpp, COPY_MIXED>(runs, row, pitch, b); break;
        }
        return;
    }
    switch (runs->copy) {
    case COPY_INLINE: copy_runs<Bpp, COPY_INLINE>(runs, row, pitch, b); break;
    case COPY_MEMCPY: copy_runs<Bpp, COPY_MEMCPY>(runs, row, pitch, b); break;
    default: copy_runs<Bpp, COPY_MIXED>(runs, row, pitch, b); break;
    }
}

// The translucent pixels of the block onto the target, a window a vector
// (two with AVX2 where it may be, on 2-byte targets).
void draw_windows(const KOR_FrameRuns* runs, Uint8* row, int pitch, const KOR_Block& b)
{
    const KOR_Windows w = {runs->blend, runs->wfirst.get(), runs->wx.get(), runs->wy.get(), runs->tints.get(),
                           runs->windows};
    const KOR_BlendFormat& bf = *runs->blend;
    if (runs->bpp == 2) {
        const int most = 255 - KOR_GetAlphaThreshold();
        const bool is565 = bf.rmask == 0xF800 && bf.gmask == 0x07E0 && bf.bmask == 0x001F;
        const bool clipped = !(b.sx == 0 && b.w == runs->w && runs->w >= KOR_WINDOW2);
#if KOR_BLEND_AVX2
        if (bf.rround >= 0 && bf.ground >= 0 && bf.bround >= 0 && KOR_HasAVX2()) {
            KOR_BlendWindows16AVX2(w, row, pitch, b, most, clipped, is565);
            return;
        }
#endif
        KOR_BlendWindows16(w, row, pitch, b, most, clipped, is565);
    } else {
        const bool clipped = !(b.sx == 0 && b.w == runs->w && runs->w >= KOR_WINDOW4);
        KOR_BlendWindows32(w, row, pitch, b, clipped);
    }
}

}  // namespace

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
    switch (runs->bpp) {
    case 2: copy_opaque<2>(runs, row, pitch, b); break;
    case 3: copy_opaque<3>(runs, row, pitch, b); break;
    default: copy_opaque<4>(runs, row, pitch, b); break;
    }
    if (runs->blend != NULL) draw_windows(runs, row, pitch, b);
    if (lock) SDL_UnlockSurface(dst);
    return true;
}
