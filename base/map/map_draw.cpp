#include "map_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine_clock.h"
#include "internal/map_cache.h"
#include "internal/map_chunks.h"
#include "internal/map_edit.h"
#include "internal/map_variant.h"
#include "map_tmx.h"
#include "internal/video_blit.h"
#include "internal/video_runs.h"

static long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

// Copies a clipped block of an opaque tile row by row; rows of the common
// tile widths are copied with a size the compiler knows, which it does with
// a few moves instead of a call.
template <size_t N>
static void copy_rows_of(Uint8* to, int to_pitch, const Uint8* from, int from_pitch, int rows)
{
    for (int y = rows; y > 0; y--) {
        memcpy(to, from, N);
        to += to_pitch;
        from += from_pitch;
    }
}

static void copy_tile(SDL_Surface* src, SDL_Surface* dst, const KOR_Block& b)
{
    const int bpp = dst->format->BytesPerPixel;
    const size_t row = (size_t)b.w * bpp;
    const Uint8* from = (const Uint8*)src->pixels + (size_t)b.sy * src->pitch + (size_t)b.sx * bpp;
    Uint8* to = (Uint8*)dst->pixels + (size_t)b.dy * dst->pitch + (size_t)b.dx * bpp;
    switch (row) {
    case 32: copy_rows_of<32>(to, dst->pitch, from, src->pitch, b.h); return;
    case 64: copy_rows_of<64>(to, dst->pitch, from, src->pitch, b.h); return;
    case 128: copy_rows_of<128>(to, dst->pitch, from, src->pitch, b.h); return;
    default:
        for (int y = b.h; y > 0; y--) {
            memcpy(to, from, row);
            to += dst->pitch;
            from += src->pitch;
        }
    }
}

void KOR_Map::draw(SDL_Surface* target, int camera_x, int camera_y)
{
    if (target == NULL) return;
    SDL_Rect view = { 0, 0, (Uint16)target->w, (Uint16)target->h };
    drawView(target, view, camera_x, camera_y);
}

void KOR_Map::drawView(SDL_Surface* target, const SDL_Rect& view, int camera_x, int camera_y)
{
    // The static layers from their composite where it serves (map_chunks.h).
    if (cache != NULL && KOR_MapDrawComposite(*this, *cache, target, view, camera_x, camera_y)) return;
    for (size_t i = 0; i < layers.size(); i++)
        if (layers[i].visible) drawLayer(target, view, (int)i, camera_x, camera_y);
}

// The view clipped to the target's clip rectangle; false when nothing is left.
static bool clip_view(const SDL_Surface* target, const SDL_Rect& view, SDL_Rect& clip)
{
    const SDL_Rect& c = target->clip_rect;
    int x0 = std::max<int>(view.x, c.x), y0 = std::max<int>(view.y, c.y);
    int x1 = std::min<int>(view.x + view.w, c.x + c.w), y1 = std::min<int>(view.y + view.h, c.y + c.h);
    if (x0 >= x1 || y0 >= y1) return false;
    clip = { (Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0) };
    return true;
}

// The frame of an animation shown at time now, as Tiled shows it: a frame
// lasts from just after the time its predecessor ends up to and including
// its own end, so that on the boundary the frame before is still shown
// (time 0 shows the first frame), and a frame of no duration (stop) is
// where the animation stops for good. ends: when each frame ends, the last
// at period (> 0).
static size_t frame_at(const std::vector<long>& ends, long period, int stop, long now)
{
    if (now <= 0 || ends.empty()) return 0;
    if (stop >= 0 && now > ends[(size_t)stop]) return (size_t)stop;
    long t = (now - 1) % period + 1;
    size_t k = (size_t)(std::lower_bound(ends.begin(), ends.end(), t) - ends.begin());
    return std::min(k, ends.size() - 1);
}

// The variant an animated cell shows at time now (v itself when still).
static const KOR_MapVariant* shown_at(const std::vector<KOR_MapVariant*>& variants, const KOR_MapVariant* v, long now)
{
    if (v->period <= 0) return v;
    return variants[(size_t)v->frames[frame_at(v->ends, v->period, v->stop, now)]];
}

// The cells along one axis whose tiles may reach into the layer's pixels
// lo..hi - 1 (cell 0 at pixel 0, a cell every side pixels), within the
// layer's cells first..first + count - 1: for each span of the axis the
// cells c with c * side + from < hi and c * side + to > lo, in order and
// apart. Only those are visited: a tileset's offset, however far, moves
// them instead of widening them.
struct CellRanges {
    long long first[KOR_MAP_MAX_SPANS], last[KOR_MAP_MAX_SPANS];
    long long before[KOR_MAP_MAX_SPANS + 1] = {0};  // cells in the ranges before each
    int count = 0;

    long long cells() const { return before[count]; }
    // The k-th cell of the ranges (0 <= k < cells()).
    long long at(long long k) const
    {
        int i = 0;
        while (k >= before[i + 1]) i++;
        return first[i] + (k - before[i]);
    }
};

static void cell_ranges(const KOR_MapSpans& spans, long long lo, long long hi, int side, long long first,
                        long long count, CellRanges& out)
{
    // Spans in order give their ranges in the reverse order.
    for (int i = spans.count - 1; i >= 0; i--) {
        long long a = std::max(floor_div(lo - spans.span[i].to, side) + 1, first);
        long long b = std::min(floor_div(hi - 1 - spans.span[i].from, side), first + count - 1);
        if (a > b) continue;
        if (out.count > 0 && a <= out.last[out.count - 1] + 1) {
            out.last[out.count - 1] = std::max(out.last[out.count - 1], b);
        } else {
            out.first[out.count] = a;
            out.last[out.count] = b;
            out.count++;
        }
    }
    for (int i = 0; i < out.count; i++) out.before[i + 1] = out.before[i] + out.last[i] - out.first[i] + 1;
}

// Draws the clipped block b of a variant: opaque tiles as row copies, keyed
// and alpha ones from their runs when the target has the format they were
// made for, SDL's blit else. Copies go straight into the target's pixels while it
// is locked (when it must be), which it stays from one copy to the next;
// locked says whether it is.
static void draw_variant(SDL_Surface* target, const KOR_MapVariant* v, const KOR_Block& b, bool& locked)
{
    bool same = target->format->BitsPerPixel == v->image->format->BitsPerPixel &&
                target->format->Rmask == v->image->format->Rmask &&
                target->format->Bmask == v->image->format->Bmask;
    if (v->how == KOR_MAP_DRAW_COPY && same && (locked || !target->locked)) {
        if (!locked && SDL_MUSTLOCK(target) && SDL_LockSurface(target) < 0) {
            // Not locked: drawn as SDL blits it.
        } else {
            locked = true;
            // A tile's own image is never RLE-encoded nor locked.
            copy_tile(v->image, target, b);
            return;
        }
    }
    if (locked) {
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        locked = false;
    }
    // Runs check the target's format themselves: a keyed tile's are its
    // own format's, an alpha tile's the display's.
    if (v->how == KOR_MAP_DRAW_RUNS && !target->locked) {
        if (KOR_DrawRuns(v->runs, target, b)) return;
    }
    KOR_BlitBlock(v->image, target, b);
}

void KOR_Map::drawLayer(SDL_Surface* target, const SDL_Rect& view, const char* layer, int camera_x, int camera_y)
{
    int at = layerNamed(layer, "drawLayer");
    if (at >= 0) drawLayer(target, view, at, camera_x, camera_y);
}

// The camera a layer of parallax factor f is drawn with, one axis: the
// map's parallax origin plus f times the camera's distance from it, to the
// nearest pixel (a factor of 1 leaves the camera as it is).
static long long parallax_camera(int camera, double origin, double f)
{
    if (f == 1) return camera;
    double v = std::floor(origin + ((double)camera - origin) * f + 0.5);
    const double far = 1e15;  // beyond any world pixel, and far inside long long's range
    return (long long)std::max(-far, std::min(far, v));
}

// An image layer: its image with its top-left corner at (ox, oy) on the
// target, repeated along the axes it repeats on over the whole clip.
static void draw_image_layer(SDL_Surface* target, const KOR_MapLayer& l, const SDL_Rect& clip, long long ox, long long oy)
{
    SDL_Surface* img = l.image;
    const int w = img->w, h = img->h;
    long long x0 = ox, x1 = ox + 1, y0 = oy, y1 = oy + 1;
    if (l.repeat_x) {
        x0 = ox + floor_div(clip.x - ox, w) * w;
        x1 = clip.x + clip.w;
    }
    if (l.repeat_y) {
        y0 = oy + floor_div(clip.y - oy, h) * h;
        y1 = clip.y + clip.h;
    }
    for (long long y = y0; y < y1; y += h)
        for (long long x = x0; x < x1; x += w) {
            KOR_Block b;
            if (KOR_ClipBlock(x, y, w, h, 0, 0, w, h, clip, b)) KOR_BlitBlock(img, target, b);
        }
}

// An object layer's tile objects (pieces) whose objects are visible, each
// at (ox, oy) plus its place.
static void draw_pieces(SDL_Surface* target, const KOR_MapCache& drawn, const std::vector<KOR_MapPiece>& pieces,
                        const KOR_MapLayer& l, const SDL_Rect& clip, long long ox, long long oy, long now)
{
    bool locked = false;
    for (const KOR_MapPiece& p : pieces) {
        if (p.object < l.objects.size() && !l.objects[p.object].visible) continue;
        const KOR_MapVariant* v = shown_at(drawn.variants, drawn.variants[p.variant - 1], now);
        if (v->image == NULL) continue;
        KOR_Block b;
        if (KOR_ClipBlock(ox + p.x, oy + p.y, v->w, v->h, v->sx, v->sy, v->image->w, v->image->h, clip, b))
            draw_variant(target, v, b, locked);
    }
    if (locked && SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

void KOR_Map::drawLayer(SDL_Surface* target, const SDL_Rect& view, int layer, int camera_x, int camera_y)
{
    if (target == NULL || layer < 0 || (size_t)layer >= layers.size() || tilewidth <= 0 || tileheight <= 0) return;
    const KOR_MapLayer& l = layers[(size_t)layer];
    SDL_Rect clip;
    const long long cam_x = parallax_camera(camera_x, parallax_origin_x, l.parallax_x);
    const long long cam_y = parallax_camera(camera_y, parallax_origin_y, l.parallax_y);
    // Where the layer's world pixel (0, 0) lies on the target.
    const long long ox = (long long)view.x - cam_x + l.offset_x;
    const long long oy = (long long)view.y - cam_y + l.offset_y;
    if (l.kind == KOR_MAP_LAYER_IMAGE && l.image != NULL) {
        if (clip_view(target, view, clip)) draw_image_layer(target, l, clip, ox, oy);
        return;
    }
    if (l.kind == KOR_MAP_LAYER_OBJECTS) {
        if (cache != NULL && (size_t)layer < cache->pieces.size() && !cache->pieces[(size_t)layer].empty() &&
            clip_view(target, view, clip))
            draw_pieces(target, *cache, cache->pieces[(size_t)layer], l, clip, ox, oy,
                        anim_time >= 0 ? anim_time : (long)KOR_Ticks());
        return;
    }
    if (l.kind != KOR_MAP_LAYER_TILES || l.width <= 0 || l.height <= 0 || l.cells.empty() || cache == NULL) return;
    const KOR_MapCache& drawn = *cache;
    if (!clip_view(target, view, clip)) return;

    // The layer's pixels that the clipped view shows.
    long long left = clip.x - ox, top = clip.y - oy, right = clip.x + clip.w - ox, bottom = clip.y + clip.h - oy;
    CellRanges cols, rows;
    cell_ranges(drawn.spans_x, left, right, tilewidth, l.x, l.width, cols);
    cell_ranges(drawn.spans_y, top, bottom, tileheight, l.y, l.height, rows);
    if (cols.count == 0 || rows.count == 0) return;

    long now = anim_time >= 0 ? anim_time : (long)KOR_Ticks();
    bool locked = false;
    const bool up = renderorder == 1 || renderorder == 3, leftward = renderorder == 2 || renderorder == 3;
    for (long long ri = 0; ri < rows.cells(); ri++) {
        long long r = rows.at(up ? rows.cells() - 1 - ri : ri);
        const uint32_t* row = l.cells.data() + (size_t)(r - l.y) * (size_t)l.width;
        long long y = oy + r * tileheight;
        for (int k = 0; k < cols.count; k++) {
            const int range = leftward ? cols.count - 1 - k : k;
            const long long c0 = cols.first[range], n = cols.last[range] - c0 + 1;
            for (long long ci = 0; ci < n; ci++) {
                long long c = leftward ? c0 + n - 1 - ci : c0 + ci;
                uint32_t cell = row[c - l.x];
                if (cell == 0) continue;
                const KOR_MapVariant* v = shown_at(drawn.variants, drawn.variants[cell - 1], now);
                if (v->image == NULL) continue;
                KOR_Block b;
                if (KOR_ClipBlock(ox + c * tilewidth + v->dx, y + v->dy, v->w, v->h, v->sx, v->sy, v->image->w,
                                  v->image->h, clip, b))
                    draw_variant(target, v, b, locked);
            }
        }
    }
    if (locked && SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}

bool KOR_Camera::clamp(const KOR_Map& map)
{
    int ox = x, oy = y;
    long long max_x = (long long)map.bounds_x + map.bounds_w - view_w;
    long long max_y = (long long)map.bounds_y + map.bounds_h - view_h;
    long long nx = x, ny = y;
    if (nx > max_x) nx = max_x;
    if (nx < map.bounds_x) nx = map.bounds_x;
    if (ny > max_y) ny = max_y;
    if (ny < map.bounds_y) ny = map.bounds_y;
    x = (int)nx;
    y = (int)ny;
    return x != ox || y != oy;
}

bool KOR_Camera::follow(const KOR_Map& map, int target_x, int target_y, int target_w, int target_h)
{
    int ox = x, oy = y;
    // The target's edges in view pixels against the dead zone's.
    long long nx = x, ny = y;
    long long tl = (long long)target_x - nx, tr = tl + std::max(target_w, 0);
    if (tr > (long long)dead_x + dead_w) nx += tr - ((long long)dead_x + dead_w);
    tl = (long long)target_x - nx;
    if (tl < dead_x) nx -= dead_x - tl;
    long long tt = (long long)target_y - ny, tb = tt + std::max(target_h, 0);
    if (tb > (long long)dead_y + dead_h) ny += tb - ((long long)dead_y + dead_h);
    tt = (long long)target_y - ny;
    if (tt < dead_y) ny -= dead_y - tt;
    x = (int)std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, nx));
    y = (int)std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, ny));
    clamp(map);
    return x != ox || y != oy;
}

void KOR_Map::drawTile(uint32_t gid, SDL_Surface* target, int x, int y)
{
    gid &= ~KOR_MAP_FLIP_HEX;  // read on hexagonal maps only
    if (target == NULL || cache == NULL || tilesetOf(gid, NULL) == NULL) return;
    // The tile as a layer of opacity 1 without a tint shows it, made on its
    // first draw when no such layer shows it; one that cannot be made (a
    // limit of the map: its ERROR line once) draws nothing.
    if (cache->refused.count(gid) != 0) return;
    uint32_t at = KOR_MapTileNow(*this, *cache, gid, 255, KOR_MAP_NO_TINT, "drawTile");
    if (at == 0) {
        try {
            cache->refused.insert(gid);
        } catch (...) {
        }
        return;
    }
    const KOR_MapVariant* v = shown_at(cache->variants, cache->variants[at - 1], anim_time >= 0 ? anim_time : (long)KOR_Ticks());
    if (v->image == NULL) return;
    KOR_Block b;
    bool locked = false;
    if (KOR_ClipBlock(x, y, v->w, v->h, v->sx, v->sy, v->image->w, v->image->h, target->clip_rect, b))
        draw_variant(target, v, b, locked);
    if (locked && SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
}
