#include "internal/map_chunks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "internal/map_cache.h"
#include "map/map_tmx.h"

namespace {

const long long kSide = KOR_MAP_CHUNK_SIDE;
// Chunks that animated cells may mark before the composite gives up on
// the layers (a map animated nearly everywhere is drawn live), and the
// marks their cells may make in all (tiles far larger than their cells).
const size_t kMaxAnimatedChunks = 1 << 16;
const long long kMaxAnimatedMarks = 1LL << 22;
// Chunks the composite keeps track of at most, made or drawn live (a view
// larger than that is drawn without it).
const size_t kMostChunks = 1 << 16;
// Draws that what the layers read must stay as it is, after it changed
// twice within as many draws, before chunks are made again.
const long kSettleDraws = 8;

long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

// A layer the composite can stand for: a visible tile layer with cells
// that moves with the camera.
bool is_static(const KOR_MapLayer& l)
{
    return l.visible && l.kind == KOR_MAP_LAYER_TILES && l.parallax_x == 1 && l.parallax_y == 1 && l.width > 0 &&
           l.height > 0 && !l.cells.empty();
}

// A layer that draw() leaves as it is: hidden, or with nothing to draw.
bool draws_nothing(const KOR_MapCache& c, const KOR_MapLayer& l, size_t i)
{
    if (!l.visible) return true;
    if (l.kind == KOR_MAP_LAYER_OBJECTS) return i >= c.pieces.size() || c.pieces[i].empty();
    if (l.kind == KOR_MAP_LAYER_IMAGE) return l.image == NULL;
    return l.width <= 0 || l.height <= 0 || l.cells.empty();
}

// The bottom run of static layers: first to last - 1, from the first static
// layer on through static layers and layers that draw nothing, ending at
// the last static one; first -1 when there is none.
void run_of(const KOR_Map& m, const KOR_MapCache& c, int& first, int& last)
{
    first = last = -1;
    for (size_t i = 0; i < m.layers.size(); i++) {
        const KOR_MapLayer& l = m.layers[i];
        if (is_static(l)) {
            if (first < 0) first = (int)i;
            last = (int)i + 1;
        } else if (first >= 0 && !draws_nothing(c, l, i)) {
            break;
        }
    }
}

KOR_MapLayerState state_of(const KOR_MapLayer& l)
{
    KOR_MapLayerState s;
    s.kind = l.kind;
    s.visible = l.visible;
    s.offset_x = l.offset_x;
    s.offset_y = l.offset_y;
    s.parallax_x = l.parallax_x;
    s.parallax_y = l.parallax_y;
    s.x = l.x;
    s.y = l.y;
    s.width = l.width;
    s.height = l.height;
    s.cells = l.cells.data();
    return s;
}

bool same_format(const Uint32 f[5], const SDL_PixelFormat* p)
{
    return f[0] == p->BitsPerPixel && f[1] == p->Rmask && f[2] == p->Gmask && f[3] == p->Bmask && f[4] == p->Amask;
}

// Whether the composite was made from what the layers' draws read now.
bool still_valid(const KOR_Map& m, const KOR_MapComposite& k, int first, int last, const SDL_PixelFormat* f)
{
    if (k.first != first || k.last != last || k.layer_count != m.layers.size() || k.renderorder != m.renderorder ||
        k.tilewidth != m.tilewidth || k.tileheight != m.tileheight || !same_format(k.format, f))
        return false;
    for (int i = first; i < last; i++)
        if (!(k.states[(size_t)(i - first)] == state_of(m.layers[(size_t)i]))) return false;
    return true;
}

// Where the pixels of a cell's variant (an animated one's frames, all of
// them) lie relative to the cell's top-left corner: x0..x1 - 1, y0..y1 - 1;
// false when it draws nothing.
bool reach_of(const KOR_MapCache& c, const KOR_MapVariant* v, long long& x0, long long& y0, long long& x1,
              long long& y1)
{
    bool any = false;
    auto take = [&](const KOR_MapVariant* f) {
        if (f->image == NULL || f->w <= 0 || f->h <= 0) return;
        if (!any) {
            x0 = f->dx, y0 = f->dy, x1 = (long long)f->dx + f->w, y1 = (long long)f->dy + f->h;
        } else {
            x0 = std::min(x0, (long long)f->dx), y0 = std::min(y0, (long long)f->dy);
            x1 = std::max(x1, (long long)f->dx + f->w), y1 = std::max(y1, (long long)f->dy + f->h);
        }
        any = true;
    };
    if (v->period > 0) {
        for (int f : v->frames)
            if (f >= 0 && (size_t)f < c.variants.size()) take(c.variants[(size_t)f]);
    } else {
        take(v);
    }
    return any;
}

// Marks the chunks the world pixels x0..x1 - 1, y0..y1 - 1 touch as
// reached by an animated cell; past kMaxAnimatedChunks chunks, or
// kMaxAnimatedMarks marks counted in marks, the composite is off.
void note_animated(KOR_MapComposite& k, long long x0, long long y0, long long x1, long long y1, long long& marks)
{
    if (k.off) return;
    const long long kx1 = floor_div(x1 - 1, kSide), ky1 = floor_div(y1 - 1, kSide);
    for (long long ky = floor_div(y0, kSide); ky <= ky1; ky++)
        for (long long kx = floor_div(x0, kSide); kx <= kx1; kx++) {
            k.animated.insert({kx, ky});
            if (k.animated.size() > kMaxAnimatedChunks || ++marks > kMaxAnimatedMarks) {
                k.off = true;
                k.animated.clear();
                return;
            }
        }
}

// Starts the composite over for the layers first to last - 1: no chunks,
// the layers' state and the format noted (the chunks their animated cells
// reach are marked before chunks are made: mark()).
void start(const KOR_Map& m, KOR_MapComposite& k, int first, int last, const SDL_PixelFormat* f)
{
    k.clear();
    k.first = first;
    k.last = last;
    k.layer_count = m.layers.size();
    k.renderorder = m.renderorder;
    k.tilewidth = m.tilewidth;
    k.tileheight = m.tileheight;
    k.format[0] = f->BitsPerPixel;
    k.format[1] = f->Rmask;
    k.format[2] = f->Gmask;
    k.format[3] = f->Bmask;
    k.format[4] = f->Amask;
    for (int i = first; i < last; i++) k.states.push_back(state_of(m.layers[(size_t)i]));
}

// Marks the chunks the animated cells of the composite's layers reach.
void mark(const KOR_Map& m, const KOR_MapCache& c, KOR_MapComposite& k)
{
    k.marked = true;
    long long marks = 0;
    for (int i = k.first; i < k.last && !k.off; i++) {
        const KOR_MapLayer& l = m.layers[(size_t)i];
        if (!l.visible) continue;
        uint32_t before = 0;
        bool animated = false;
        // The chunks the cell before marked: its row's neighbours mostly
        // mark the same.
        long long last_x0 = 1, last_y0 = 1, last_x1 = 0, last_y1 = 0;
        for (size_t n = 0; n < l.cells.size() && !k.off; n++) {
            const uint32_t cell = l.cells[n];
            if (cell != before) {
                before = cell;
                animated = cell != 0 && cell <= c.variants.size() && c.variants[cell - 1]->period > 0;
            }
            if (!animated) continue;
            long long x0, y0, x1, y1;
            if (!reach_of(c, c.variants[cell - 1], x0, y0, x1, y1)) continue;
            const long long cx = (long long)l.x + (long long)(n % (size_t)l.width);
            const long long cy = (long long)l.y + (long long)(n / (size_t)l.width);
            const long long wx = (long long)l.offset_x + cx * m.tilewidth, wy = (long long)l.offset_y + cy * m.tileheight;
            const long long a0 = floor_div(wx + x0, kSide), b0 = floor_div(wy + y0, kSide);
            const long long a1 = floor_div(wx + x1 - 1, kSide), b1 = floor_div(wy + y1 - 1, kSide);
            if (a0 == last_x0 && b0 == last_y0 && a1 == last_x1 && b1 == last_y1) continue;
            last_x0 = a0, last_y0 = b0, last_x1 = a1, last_y1 = b1;
            note_animated(k, wx + x0, wy + y0, wx + x1, wy + y1, marks);
        }
    }
}

// Whether a variant fills its cell with opaque pixels that a draw copies.
bool fills_cell(const KOR_Map& m, const KOR_MapVariant* v)
{
    return v->period <= 0 && v->image != NULL && v->how == KOR_MAP_DRAW_COPY && v->dx == 0 && v->dy == 0 &&
           v->w == m.tilewidth && v->h == m.tileheight;
}

// The part of chunk (kx, ky) whose every pixel some layer of the composite
// draws opaque, in the chunk's own pixels (x0..x1 - 1, y0..y1 - 1): for
// the layers of one offset, the chunk's part inside their cells' bounds
// when every cell of it holds, on one of them, a tile that fills it (the
// largest such part of any offset); false when there is none.
bool cover_of(const KOR_Map& m, const KOR_MapCache& c, const KOR_MapComposite& k, long long kx, long long ky,
              KOR_MapChunk& ch)
{
    const long long x0 = kx * kSide, y0 = ky * kSide;
    long long best = 0;
    std::vector<const KOR_MapLayer*> group;
    for (int i = k.first; i < k.last; i++) {
        const KOR_MapLayer& lead = m.layers[(size_t)i];
        if (!lead.visible) continue;
        // The layers of lead's offset, each group once (from its first layer).
        bool seen = false;
        for (int j = k.first; j < i; j++) {
            const KOR_MapLayer& o = m.layers[(size_t)j];
            seen |= o.visible && o.offset_x == lead.offset_x && o.offset_y == lead.offset_y;
        }
        if (seen) continue;
        group.clear();
        long long bx0 = lead.x, by0 = lead.y, bx1 = (long long)lead.x + lead.width, by1 = (long long)lead.y + lead.height;
        for (int j = i; j < k.last; j++) {
            const KOR_MapLayer& o = m.layers[(size_t)j];
            if (!o.visible || o.offset_x != lead.offset_x || o.offset_y != lead.offset_y) continue;
            group.push_back(&o);
            bx0 = std::min<long long>(bx0, o.x), by0 = std::min<long long>(by0, o.y);
            bx1 = std::max<long long>(bx1, (long long)o.x + o.width), by1 = std::max<long long>(by1, (long long)o.y + o.height);
        }
        // The cells the chunk touches, inside the group's bounds.
        const long long c0 = std::max(bx0, floor_div(x0 - lead.offset_x, m.tilewidth));
        const long long c1 = std::min(bx1 - 1, floor_div(x0 + kSide - 1 - lead.offset_x, m.tilewidth));
        const long long r0 = std::max(by0, floor_div(y0 - lead.offset_y, m.tileheight));
        const long long r1 = std::min(by1 - 1, floor_div(y0 + kSide - 1 - lead.offset_y, m.tileheight));
        if (c0 > c1 || r0 > r1) continue;
        bool all = true;
        for (long long r = r0; r <= r1 && all; r++)
            for (long long cc = c0; cc <= c1 && all; cc++) {
                bool filled = false;
                for (const KOR_MapLayer* l : group) {
                    if (cc < l->x || r < l->y || cc >= (long long)l->x + l->width || r >= (long long)l->y + l->height) continue;
                    const uint32_t cell = l->cells[(size_t)(r - l->y) * (size_t)l->width + (size_t)(cc - l->x)];
                    if (cell != 0 && cell <= c.variants.size() && fills_cell(m, c.variants[cell - 1])) {
                        filled = true;
                        break;
                    }
                }
                all = filled;
            }
        if (!all) continue;
        // Those cells' pixels inside the chunk.
        const long long px0 = std::max(x0, lead.offset_x + c0 * m.tilewidth) - x0;
        const long long px1 = std::min(x0 + kSide, lead.offset_x + (c1 + 1) * m.tilewidth) - x0;
        const long long py0 = std::max(y0, lead.offset_y + r0 * m.tileheight) - y0;
        const long long py1 = std::min(y0 + kSide, lead.offset_y + (r1 + 1) * m.tileheight) - y0;
        if ((px1 - px0) * (py1 - py0) <= best) continue;
        best = (px1 - px0) * (py1 - py0);
        ch.x0 = (int)px0, ch.y0 = (int)py0, ch.x1 = (int)px1, ch.y1 = (int)py1;
    }
    ch.covered = best == kSide * kSide;
    return best > 0;
}

// The layers of the composite drawn into a new chunk of format f; null when
// memory runs out.
SDL_Surface* composed(KOR_Map& m, const KOR_MapComposite& k, long long kx, long long ky)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, (int)kSide, (int)kSide, (int)k.format[0], k.format[1],
                                          k.format[2], k.format[3], k.format[4]);
    if (s == NULL) return NULL;
    SDL_Rect all = {0, 0, (Uint16)kSide, (Uint16)kSide};
    for (int i = k.first; i < k.last; i++)
        if (m.layers[(size_t)i].visible) m.drawLayer(s, all, i, (int)(kx * kSide), (int)(ky * kSide));
    return s;
}

size_t bytes_of(const SDL_Surface* s)
{
    return (size_t)s->h * (size_t)s->pitch;
}

void drop_slot(KOR_MapComposite& k, int i)
{
    KOR_MapChunk& ch = k.chunks[(size_t)i];
    if (ch.pixels != NULL) {
        k.bytes -= bytes_of(ch.pixels);
        SDL_FreeSurface(ch.pixels);
    }
    k.at.erase({ch.x, ch.y});
    ch = KOR_MapChunk();
    k.unused.push_back(i);
}

// The slot shown longest ago that this draw has not shown (with pixels
// when pixels), or -1.
int oldest(const KOR_MapComposite& k, bool pixels)
{
    int best = -1;
    for (size_t i = 0; i < k.chunks.size(); i++) {
        const KOR_MapChunk& ch = k.chunks[i];
        if (!ch.used || ch.shown >= k.draws || (pixels && ch.pixels == NULL)) continue;
        if (best < 0 || ch.shown < k.chunks[(size_t)best].shown) best = (int)i;
    }
    return best;
}

// The slot of chunk (kx, ky), made now when the composite has none:
// composited when some part of it is covered and no animated cell reaches
// it (room made in the budget by dropping the chunks shown longest ago),
// else drawn live.
int chunk_at(KOR_Map& m, const KOR_MapCache& c, KOR_MapComposite& k, long long kx, long long ky, size_t budget,
             size_t chunk_bytes, size_t most)
{
    auto found = k.at.find({kx, ky});
    if (found != k.at.end()) return found->second;
    while (k.at.size() >= most) {
        int old = oldest(k, false);
        if (old < 0) break;
        drop_slot(k, old);
    }
    KOR_MapChunk ch;
    ch.x = kx;
    ch.y = ky;
    ch.used = true;
    if (cover_of(m, c, k, kx, ky, ch) && k.animated.count({kx, ky}) == 0) {
        while (k.bytes + chunk_bytes > budget) {
            int old = oldest(k, true);
            if (old < 0) break;
            drop_slot(k, old);
        }
        if (k.bytes + chunk_bytes <= budget) ch.pixels = composed(m, k, kx, ky);
        // Counted as SDL made it (a wider pitch than asked for does not
        // take the composite past its budget: the chunk is drawn live).
        if (ch.pixels != NULL && k.bytes + bytes_of(ch.pixels) > budget) {
            SDL_FreeSurface(ch.pixels);
            ch.pixels = NULL;
        }
        if (ch.pixels != NULL) k.bytes += bytes_of(ch.pixels);
    }
    int slot;
    if (!k.unused.empty()) {
        slot = k.unused.back();
        k.unused.pop_back();
        k.chunks[(size_t)slot] = ch;
    } else {
        k.chunks.push_back(ch);
        slot = (int)k.chunks.size() - 1;
        // Room for every slot in the free list, so that dropping one never
        // allocates.
        try {
            k.unused.reserve(k.chunks.capacity());
        } catch (...) {
            k.chunks.pop_back();
            if (ch.pixels != NULL) {
                k.bytes -= bytes_of(ch.pixels);
                SDL_FreeSurface(ch.pixels);
            }
            throw;
        }
    }
    try {
        k.at[{kx, ky}] = slot;
    } catch (...) {
        drop_slot(k, slot);
        throw;
    }
    return slot;
}

// Copies the chunk's covered part, inside the clipped view, onto the target
// (which is locked, where it must be).
void copy_chunk(const KOR_MapChunk& ch, SDL_Surface* target, const SDL_Rect& clip, long long ox, long long oy)
{
    // The chunk's top-left corner on the target, and its part inside clip.
    const long long sx = ox + ch.x * kSide, sy = oy + ch.y * kSide;
    const long long x0 = std::max<long long>(sx + ch.x0, clip.x), x1 = std::min<long long>(sx + ch.x1, clip.x + clip.w);
    const long long y0 = std::max<long long>(sy + ch.y0, clip.y), y1 = std::min<long long>(sy + ch.y1, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    const int bpp = target->format->BytesPerPixel, from_pitch = ch.pixels->pitch, to_pitch = target->pitch;
    const size_t row = (size_t)(x1 - x0) * bpp;
    const Uint8* from = (const Uint8*)ch.pixels->pixels + (size_t)(y0 - sy) * from_pitch + (size_t)(x0 - sx) * bpp;
    Uint8* to = (Uint8*)target->pixels + (size_t)y0 * to_pitch + (size_t)x0 * bpp;
    for (long long y = y0; y < y1; y++) {
        memcpy(to, from, row);
        from += from_pitch;
        to += to_pitch;
    }
}

// The layers of the composite drawn live into the target's pixels
// px0..px1 - 1, py0..py1 - 1 of the view, clipped to them.
void draw_live(KOR_Map& m, const KOR_MapComposite& k, SDL_Surface* target, const SDL_Rect& view, const SDL_Rect& clip,
               int camera_x, int camera_y, long long px0, long long py0, long long px1, long long py1)
{
    const long long x0 = std::max<long long>(px0, clip.x), x1 = std::min<long long>(px1, clip.x + clip.w);
    const long long y0 = std::max<long long>(py0, clip.y), y1 = std::min<long long>(py1, clip.y + clip.h);
    if (x0 >= x1 || y0 >= y1) return;
    const SDL_Rect kept = target->clip_rect;
    SDL_Rect part = {(Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0)};
    SDL_SetClipRect(target, &part);
    for (int i = k.first; i < k.last; i++)
        if (m.layers[(size_t)i].visible) m.drawLayer(target, view, i, camera_x, camera_y);
    SDL_SetClipRect(target, &kept);
}

}  // namespace

bool KOR_MapDrawComposite(KOR_Map& m, KOR_MapCache& c, SDL_Surface* target, const SDL_Rect& view, int camera_x,
                          int camera_y)
{
    KOR_MapComposite& k = c.composite;
    const size_t budget = m.cache_budget > 0 ? (size_t)m.cache_budget : 0;
    if (k.bytes > budget) k.clear();  // a budget lowered since
    const SDL_Surface* display = SDL_GetVideoSurface();
    if (budget == 0 || target == NULL || display == NULL || target->locked || target->format->BytesPerPixel < 2)
        return false;
    const SDL_PixelFormat* f = target->format;
    const SDL_PixelFormat* d = display->format;
    if (f->BitsPerPixel != d->BitsPerPixel || f->Rmask != d->Rmask || f->Gmask != d->Gmask || f->Bmask != d->Bmask ||
        f->Amask != d->Amask || m.tilewidth <= 0 || m.tileheight <= 0)
        return false;
    // The clipped view and the chunks it shows.
    const SDL_Rect& tc = target->clip_rect;
    const int cx0 = std::max<int>(view.x, tc.x), cy0 = std::max<int>(view.y, tc.y);
    const int cx1 = std::min<int>(view.x + view.w, tc.x + tc.w), cy1 = std::min<int>(view.y + view.h, tc.y + tc.h);
    if (cx0 >= cx1 || cy0 >= cy1) return false;
    const SDL_Rect clip = {(Sint16)cx0, (Sint16)cy0, (Uint16)(cx1 - cx0), (Uint16)(cy1 - cy0)};
    // Where world pixel (0, 0) lies on the target.
    const long long ox = (long long)view.x - camera_x, oy = (long long)view.y - camera_y;
    const long long kx0 = floor_div(cx0 - ox, kSide), kx1 = floor_div(cx1 - 1 - ox, kSide) + 1;
    const long long ky0 = floor_div(cy0 - oy, kSide), ky1 = floor_div(cy1 - 1 - oy, kSide) + 1;
    // A chunk is composited with its top-left corner as the camera.
    if (kx0 * kSide < INT_MIN || (kx1 - 1) * kSide > INT_MAX || ky0 * kSide < INT_MIN || (ky1 - 1) * kSide > INT_MAX)
        return false;
    const size_t chunk_bytes = (size_t)kSide * (size_t)kSide * f->BytesPerPixel;
    const size_t shown = (size_t)((kx1 - kx0) * (ky1 - ky0));
    if (shown * chunk_bytes > budget || shown > kMostChunks) return false;

    int first, last;
    run_of(m, c, first, last);
    if (first < 0) return false;
    try {
        k.asked++;
        if (!still_valid(m, k, first, last, f)) {
            // Started over; when what the layers read changed a few draws
            // ago too (a game that moves a layer every frame), drawn live
            // until it stays as it is for as many draws.
            if (k.first >= 0) {
                if (k.changed > 0 && k.asked - k.changed < kSettleDraws) k.settled = k.asked + kSettleDraws;
                k.changed = k.asked;
            }
            start(m, k, first, last, f);
        }
        if (k.asked < k.settled) return false;
        if (!k.marked) mark(m, c, k);
        if (k.off) return false;
        k.draws++;
        if (!k.view_valid || k.view_x0 != kx0 || k.view_y0 != ky0 || k.view_x1 != kx1 || k.view_y1 != ky1) {
            k.view_valid = false;
            k.view.clear();
            k.view.reserve(shown);
            // The chunks kept track of: twice those the budget holds, at
            // least those of this view.
            const size_t most = std::max(shown, std::min(kMostChunks, std::max<size_t>(64, 2 * (budget / chunk_bytes))));
            for (long long ky = ky0; ky < ky1; ky++)
                for (long long kx = kx0; kx < kx1; kx++) {
                    int slot = chunk_at(m, c, k, kx, ky, budget, chunk_bytes, most);
                    k.chunks[(size_t)slot].shown = k.draws;
                    k.view.push_back(slot);
                }
            k.view_x0 = kx0, k.view_y0 = ky0, k.view_x1 = kx1, k.view_y1 = ky1;
            k.view_valid = true;
        }
    } catch (...) {
        // Out of memory: the chunks are given back and the view drawn live.
        k.clear();
        return false;
    }
    bool all_covered = true, any_pixels = false;
    for (int slot : k.view) {
        KOR_MapChunk& ch = k.chunks[(size_t)slot];
        ch.shown = k.draws;
        all_covered &= ch.covered;
        any_pixels |= ch.pixels != NULL;
    }
    if (!any_pixels) return false;

    // The layers under the composite, unless it covers the whole view.
    if (!all_covered)
        for (int i = 0; i < first; i++)
            if (m.layers[(size_t)i].visible) m.drawLayer(target, view, i, camera_x, camera_y);
    bool locked = SDL_MUSTLOCK(target);
    if (locked && SDL_LockSurface(target) < 0) return false;
    for (int slot : k.view) {
        const KOR_MapChunk& ch = k.chunks[(size_t)slot];
        if (ch.pixels != NULL) copy_chunk(ch, target, clip, ox, oy);
    }
    if (locked) SDL_UnlockSurface(target);
    // What the chunks' pixels leave: whole chunks, or the strips around a
    // chunk's covered part (at the map's edges).
    for (int slot : k.view) {
        const KOR_MapChunk& ch = k.chunks[(size_t)slot];
        const long long sx = ox + ch.x * kSide, sy = oy + ch.y * kSide;
        if (ch.pixels == NULL) {
            draw_live(m, k, target, view, clip, camera_x, camera_y, sx, sy, sx + kSide, sy + kSide);
        } else if (!ch.covered) {
            draw_live(m, k, target, view, clip, camera_x, camera_y, sx, sy, sx + kSide, sy + ch.y0);
            draw_live(m, k, target, view, clip, camera_x, camera_y, sx, sy + ch.y1, sx + kSide, sy + kSide);
            draw_live(m, k, target, view, clip, camera_x, camera_y, sx, sy + ch.y0, sx + ch.x0, sy + ch.y1);
            draw_live(m, k, target, view, clip, camera_x, camera_y, sx + ch.x1, sy + ch.y0, sx + kSide, sy + ch.y1);
        }
    }
    for (size_t i = (size_t)last; i < m.layers.size(); i++)
        if (m.layers[i].visible) m.drawLayer(target, view, (int)i, camera_x, camera_y);
    return true;
}

void KOR_MapCellChanged(const KOR_Map& m, KOR_MapCache& c, int layer, int cx, int cy, uint32_t old_cell,
                        uint32_t new_cell)
{
    KOR_MapComposite& k = c.composite;
    // Before its cells are marked the composite holds no chunk: the marks
    // then read the cell as it is set.
    if (k.first < 0 || !k.marked || layer < k.first || layer >= k.last || m.tilewidth <= 0 || m.tileheight <= 0)
        return;
    const KOR_MapLayer& l = m.layers[(size_t)layer];
    // The cell's top-left corner in the world, and the pixels its tiles reach.
    const long long wx = (long long)l.offset_x + (long long)cx * m.tilewidth;
    const long long wy = (long long)l.offset_y + (long long)cy * m.tileheight;
    long long x0 = 0, y0 = 0, x1 = m.tilewidth, y1 = m.tileheight;
    for (uint32_t cell : {old_cell, new_cell}) {
        long long a0, b0, a1, b1;
        if (cell == 0 || cell > c.variants.size() || !reach_of(c, c.variants[cell - 1], a0, b0, a1, b1)) continue;
        x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
    }
    if (new_cell != 0 && new_cell <= c.variants.size() && c.variants[new_cell - 1]->period > 0) {
        long long a0, b0, a1, b1;
        try {
            long long marks = 0;
            if (reach_of(c, c.variants[new_cell - 1], a0, b0, a1, b1))
                note_animated(k, wx + a0, wy + b0, wx + a1, wy + b1, marks);
        } catch (...) {
            k.off = true;
        }
    }
    if (k.off) {
        // Too many chunks animated to keep apart: the layers are drawn live.
        k.release();
        return;
    }
    const long long kx0 = floor_div(wx + x0, kSide), kx1 = floor_div(wx + x1 - 1, kSide);
    const long long ky0 = floor_div(wy + y0, kSide), ky1 = floor_div(wy + y1 - 1, kSide);
    for (size_t i = 0; i < k.chunks.size(); i++) {
        const KOR_MapChunk& ch = k.chunks[i];
        if (ch.used && ch.x >= kx0 && ch.x <= kx1 && ch.y >= ky0 && ch.y <= ky1) {
            drop_slot(k, (int)i);
            k.view_valid = false;
        }
    }
}
