#include "internal/map_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "internal/map_cache.h"
#include "video/video_convert.h"

// How tmxrasterizer (Qt's raster engine, --no-smoothing) draws a tile
// object, so that the toolkit's picture is Tiled's: an object that is not
// rotated is drawn by Qt's scaled blit, whose target rectangle is rounded
// to whole pixels (half up) and whose source is stepped in 16.16 fixed
// point from the first pixel's centre (a flipped axis from the other end);
// a rotated one by Qt's transformed fill: the pixels whose centres lie in
// the turned rectangle, each sampled where the inverse transform puts it,
// stepped in fixed point along each row from its first pixel.

namespace {

const double kPi = 3.14159265358979323846;

// Qt's rounding of a coordinate to a pixel.
double qround(double v)
{
    return std::floor(v + 0.5);
}

// Where an object's image lies: its top-left corner relative to the
// object's position before rotating, its drawn size, the rotation about the
// position and the flips.
struct Place {
    double x = 0, y = 0;  // the object's position (its pivot), world pixels
    double lx = 0, ly = 0;
    double w = 0, h = 0;
    double rotation = 0;  // degrees clockwise, [0, 360)
    bool hflip = false, vflip = false;
};

// How far the tileset's object alignment puts the image's top-left corner
// from the object's position (bottom-left, the default for orthogonal maps).
void alignment(const std::string& a, double w, double h, double* ax, double* ay)
{
    double fx = 0, fy = 1;
    if (a == "topleft") fx = 0, fy = 0;
    else if (a == "top") fx = 0.5, fy = 0;
    else if (a == "topright") fx = 1, fy = 0;
    else if (a == "left") fx = 0, fy = 0.5;
    else if (a == "center") fx = 0.5, fy = 0.5;
    else if (a == "right") fx = 1, fy = 0.5;
    else if (a == "bottom") fx = 0.5, fy = 1;
    else if (a == "bottomright") fx = 1, fy = 1;
    *ax = fx * w;
    *ay = fy * h;
}

// A new surface of src's format, all transparent.
SDL_Surface* blank_like(SDL_Surface* src, int w, int h)
{
    SDL_PixelFormat* f = src->format;
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (out != NULL) SDL_FillRect(out, NULL, 0);
    return out;
}

inline Uint32 pixel(SDL_Surface* s, int x, int y)
{
    return ((const Uint32*)((const Uint8*)s->pixels + (size_t)y * s->pitch))[x];
}

inline void put(SDL_Surface* s, int x, int y, Uint32 v)
{
    ((Uint32*)((Uint8*)s->pixels + (size_t)y * s->pitch))[x] = v;
}

// One axis of Qt's scaled blit: the target pixels [t1, t2) and the source
// position of t1 and its step, 16.16 fixed point.
struct Axis {
    long long t1 = 0, t2 = 0, base = 0, step = 0;
};

Axis scaled_axis(double lo, double size, int n, bool flip)
{
    Axis a;
    double s = size / n * (flip ? -1 : 1);
    a.step = (long long)(65536.0 / s);
    a.t1 = (long long)qround(lo);
    a.t2 = (long long)qround(lo + size);
    if (flip) a.base = (long long)n * 65536 + (long long)std::floor((a.t1 + 0.5 - lo) * a.step) - 1;
    else a.base = (long long)std::ceil((a.t1 + 0.5 - lo) * a.step) - 1;
    return a;
}

// An object that is not rotated, scaled (or flipped) from src; its
// top-left corner in world pixels into *x, *y.
SDL_Surface* scaled(SDL_Surface* src, const Place& p, long long* x, long long* y)
{
    Axis ax = scaled_axis(p.x + p.lx, p.w, src->w, p.hflip);
    Axis ay = scaled_axis(p.y + p.ly, p.h, src->h, p.vflip);
    if (ax.t2 <= ax.t1 || ay.t2 <= ay.t1) return NULL;
    SDL_Surface* out = blank_like(src, (int)(ax.t2 - ax.t1), (int)(ay.t2 - ay.t1));
    if (out == NULL) return NULL;
    long long sy = ay.base;
    for (int oy = 0; oy < out->h; oy++, sy += ay.step) {
        long long v = sy >> 16;
        if (v < 0 || v >= src->h) continue;
        long long sx = ax.base;
        for (int ox = 0; ox < out->w; ox++, sx += ax.step) {
            long long u = sx >> 16;
            if (u >= 0 && u < src->w) put(out, ox, oy, pixel(src, (int)u, (int)v));
        }
    }
    *x = ax.t1;
    *y = ay.t1;
    return out;
}

// A rotated object from src.
SDL_Surface* rotated(SDL_Surface* src, const Place& p, long long* x, long long* y)
{
    double c = std::cos(p.rotation * kPi / 180), s = std::sin(p.rotation * kPi / 180);
    if (std::fmod(p.rotation, 90) == 0) {
        const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        int k = (int)(p.rotation / 90) % 4;
        c = cs[k][0];
        s = cs[k][1];
    }
    const int sw = src->w, sh = src->h;
    double a = p.w / sw, b = p.h / sh;
    double ox = p.lx, oy = p.ly;
    if (p.hflip) {
        a = -a;
        ox += p.w;
    }
    if (p.vflip) {
        b = -b;
        oy += p.h;
    }
    // Source (u, v) to world: m * (u, v) + t; and back.
    const double m11 = a * c, m12 = -b * s, m21 = a * s, m22 = b * c;
    const double tx = p.x + ox * c - oy * s, ty = p.y + ox * s + oy * c;
    const double det = m11 * m22 - m12 * m21;
    if (det == 0 || !std::isfinite(det)) return NULL;
    const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
    const double idx = -(i11 * tx + i12 * ty), idy = -(i21 * tx + i22 * ty);
    // The turned rectangle and its bounds.
    double px[4], py[4];
    const double cu[4] = {0, (double)sw, (double)sw, 0}, cv[4] = {0, 0, (double)sh, (double)sh};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int i = 0; i < 4; i++) {
        // Corners on Qt's rasterizer's grid of 1/64 pixel.
        px[i] = std::floor((m11 * cu[i] + m12 * cv[i] + tx) * 64 + 0.5) / 64;
        py[i] = std::floor((m21 * cu[i] + m22 * cv[i] + ty) * 64 + 0.5) / 64;
        x0 = std::min(x0, px[i]);
        x1 = std::max(x1, px[i]);
        y0 = std::min(y0, py[i]);
        y1 = std::max(y1, py[i]);
    }
    const long long bx = (long long)std::floor(x0), by = (long long)std::floor(y0);
    const long long bw = (long long)std::ceil(x1) - bx + 1, bh = (long long)std::ceil(y1) - by + 1;
    if (bw <= 0 || bh <= 0) return NULL;
    SDL_Surface* out = blank_like(src, (int)bw, (int)bh);
    if (out == NULL) return NULL;
    // Each row's span: the pixels whose centres lie in the turned rectangle,
    // a centre on its left or top edge out, on its right or bottom edge in
    // (as Qt's fill; for a rectangle that is not turned: its edges rounded
    // half up, as its scaled blit rounds them).
    const long long fdx = (long long)(i11 * 65536), fdy = (long long)(i21 * 65536);
    for (long long oy2 = 0; oy2 < bh; oy2++) {
        const double cy = (double)(by + oy2) + 0.5;
        double xl = 1e300, xr = -1e300;
        for (int i = 0; i < 4; i++) {
            const double ax0 = px[i], ay0 = py[i], ax1 = px[(i + 1) % 4], ay1 = py[(i + 1) % 4];
            const double lo = std::min(ay0, ay1), hi = std::max(ay0, ay1);
            if (!(cy > lo && cy <= hi)) continue;
            const double xi = ax0 + (cy - ay0) * (ax1 - ax0) / (ay1 - ay0);
            xl = std::min(xl, xi);
            xr = std::max(xr, xi);
        }
        if (xl >= xr) continue;
        const long long first = (long long)std::floor(xl + 0.5) - bx, last = (long long)std::floor(xr + 0.5) - bx;
        if (first >= last) continue;
        const double cx = (double)(bx + first) + 0.5;
        // Qt's inverse transform comes out a hair short of the exact one, so
        // that a centre exactly on a seam between source pixels samples the
        // one before it (not always: see the tests' tile_objects_many).
        long long fx = (long long)((i11 * cx + i12 * cy + idx) * 65536) - 1;
        long long fy = (long long)((i21 * cx + i22 * cy + idy) * 65536) - 1;
        for (long long ox2 = first; ox2 < last; ox2++, fx += fdx, fy += fdy) {
            if (ox2 < 0 || ox2 >= bw) continue;
            // A covered pixel whose sample rounds just past an edge shows the edge's.
            long long u = std::max(0LL, std::min((long long)sw - 1, fx >> 16));
            long long v = std::max(0LL, std::min((long long)sh - 1, fy >> 16));
            put(out, (int)ox2, (int)oy2, pixel(src, (int)u, (int)v));
        }
    }
    *x = bx;
    *y = by;
    return out;
}

// A key for what makes two objects' pictures alike.
std::string object_key(uint32_t gid, int alpha, Uint32 tint, const Place& p)
{
    char key[320];
    snprintf(key, sizeof key, "%u %d %u %a %a %a %a %a %a %a %d %d", gid, alpha, tint, p.x, p.y, p.lx, p.ly, p.w, p.h,
             p.rotation, p.hflip ? 1 : 0, p.vflip ? 1 : 0);
    return key;
}

// The tile tile_id of ts drawn at place p as a variant (index + 1), its
// top-left corner into *x, *y; 0 when there is nothing to draw.
uint32_t object_picture(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapTileset& ts, int tile_id,
                        uint32_t flags, int alpha, Uint32 tint, const Place& p, long long* x, long long* y)
{
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> src(images.tilePixels(ts, tile_id, flags), SDL_FreeSurface);
    if (src == nullptr) return 0;
    // The picture's pixels come to at most its bounds (a turned one's: the
    // square of its sides' sum): counted before they are made.
    const double area = p.rotation == 0 ? (std::ceil(p.w) + 1) * (std::ceil(p.h) + 1)
                                        : (p.w + p.h + 2) * (p.w + p.h + 2);
    images.spend((long long)std::min(area, (double)(1LL << 40)));
    if (SDL_MUSTLOCK(src.get()) && SDL_LockSurface(src.get()) < 0) return 0;
    SDL_Surface* raw = p.rotation == 0 && !p.hflip && !p.vflip ? scaled(src.get(), p, x, y) : rotated(src.get(), p, x, y);
    if (SDL_MUSTLOCK(src.get())) SDL_UnlockSurface(src.get());
    if (raw == NULL) return 0;
    SDL_Surface* shown = NULL;
    if (tint != KOR_MAP_NO_TINT || alpha < 255) shown = KOR_MapLookedCopy(raw, alpha, tint);
    else shown = KOR_SurfaceConvert(raw);
    SDL_FreeSurface(raw);
    if (shown == NULL) {
        KOR_LogError("*KOR_Map.LoadTMX: ERROR a tile object's picture of tile %d of tileset '%.60s' cannot be made: %s\n",
                     tile_id, ts.name.c_str(), SDL_GetError());
        throw KOR_MapLoadFailed();
    }
    r.map.images.push_back(shown);
    KOR_MapVariant* v = new KOR_MapVariant();
    v->image = shown;
    v->w = shown->w;
    v->h = shown->h;
    return images.keep(v);
}

}  // namespace

void KOR_MapPlaceTileObjects(KOR_MapReader& r, KOR_MapVariants& images, const KOR_MapXml& f, const pugi::xml_node& n,
                             const KOR_MapLayer& l, size_t layer_index)
{
    KOR_Map& m = r.map;
    KOR_MapCache& c = images.cache();
    const int alpha = (int)std::lround(l.opacity * 255);
    if (alpha <= 0) return;
    std::vector<size_t> order;
    for (size_t i = 0; i < l.objects.size(); i++)
        if (l.objects[i].kind == KOR_MAP_OBJECT_TILE && l.objects[i].visible) order.push_back(i);
    if (order.empty()) return;
    // Tiled draws an object layer from the top down (by y) unless told
    // to keep the file's order.
    if (strcmp(n.attribute("draworder").value(), "index") != 0)
        std::stable_sort(order.begin(), order.end(),
                         [&l](size_t a, size_t b) { return l.objects[a].y < l.objects[b].y; });
    std::vector<KOR_MapPiece> pieces;
    for (size_t i : order) {
        const KOR_MapObject& ob = l.objects[i];
        int id = 0;
        const KOR_MapTileset* ts = m.tilesetOf(ob.gid, &id);
        if (ts == NULL) continue;
        const KOR_MapTile* info = ts->tile(id);
        const uint32_t flags = ob.gid & (KOR_MAP_FLIP_H | KOR_MAP_FLIP_V | KOR_MAP_FLIP_D);
        // The tile's own size (a collection tile's image), transposed by a
        // diagonal flip, as the object's size when it gives none.
        int iw = ts->tilewidth, ih = ts->tileheight;
        if (ts->image == NULL) {
            if (info == NULL || info->image == NULL) continue;
            iw = info->image->w;
            ih = info->image->h;
        }
        Place p;
        p.x = ob.x;
        p.y = ob.y;
        p.w = ob.width;
        p.h = ob.height;
        if (p.w <= 0 || p.h <= 0) {
            p.w = iw;
            p.h = ih;
        }
        if (flags & KOR_MAP_FLIP_D) std::swap(p.w, p.h);
        if (p.w > KOR_MAP_MAX_OBJECT_SIDE || p.h > KOR_MAP_MAX_OBJECT_SIDE) {
            r.warn(f, n, "tile object %d of %gx%g pixels is not drawn: over %d pixels a side", ob.id, p.w, p.h,
                   KOR_MAP_MAX_OBJECT_SIDE);
            continue;
        }
        const int dw = (flags & KOR_MAP_FLIP_D) ? ih : iw, dh = (flags & KOR_MAP_FLIP_D) ? iw : ih;
        // The tile offset is in the tile's own pixels: scaled with the object.
        double ax = 0, ay = 0;
        alignment(ts->object_alignment, p.w, p.h, &ax, &ay);
        p.lx = ts->offset_x * (p.w / dw) - ax;
        p.ly = ts->offset_y * (p.h / dh) - ay;
        p.rotation = std::fmod(ob.rotation, 360);
        if (p.rotation < 0) p.rotation += 360;
        p.hflip = (flags & KOR_MAP_FLIP_H) != 0;
        p.vflip = (flags & KOR_MAP_FLIP_V) != 0;
        const bool animated = info != NULL && !info->animation.empty();
        KOR_MapPiece piece;
        piece.object = (uint32_t)i;
        // At its tile's own size and not rotated: the tile as a layer of
        // this opacity and tint shows it, at the rounded position.
        bool own_size = p.rotation == 0 && p.w == dw && p.h == dh;
        if (own_size && animated && ts->image == NULL)
            for (const KOR_MapFrame& fr : info->animation) {
                const KOR_MapTile* t = ts->tile(fr.tile);
                if (t == NULL || t->image == NULL || t->image->w != iw || t->image->h != ih) own_size = false;
            }
        long long x = 0, y = 0;
        if (own_size) {
            piece.variant = images.variant(ob.gid, alpha, false, l.tint);
            x = (long long)qround(p.x + p.lx);
            y = (long long)qround(p.y + p.ly);
        } else {
            std::string key = object_key(ob.gid, alpha, l.tint, p);
            auto it = images.object_index.find(key);
            if (it != images.object_index.end()) {
                piece.variant = it->second;
                x = c.object_places[it->second].first;
                y = c.object_places[it->second].second;
            } else if (!animated) {
                piece.variant = object_picture(r, images, *ts, id, flags, alpha, l.tint, p, &x, &y);
            } else {
                // Every frame drawn at the object's place and size.
                std::vector<uint32_t> frames;
                for (const KOR_MapFrame& fr : info->animation) {
                    const KOR_MapTile* t = ts->tile(fr.tile);
                    if (ts->image == NULL && (t == NULL || t->image == NULL)) continue;
                    frames.push_back(object_picture(r, images, *ts, fr.tile, flags, alpha, l.tint, p, &x, &y));
                }
                // Drawn only when every frame has a picture.
                const bool whole = frames.size() == info->animation.size() &&
                                   std::find(frames.begin(), frames.end(), 0u) == frames.end();
                piece.variant = whole ? images.keepAnimation(frames, info->animation) : 0;
            }
            if (piece.variant != 0 && it == images.object_index.end()) {
                images.object_index[key] = piece.variant;
                c.object_places[piece.variant] = {x, y};
            }
        }
        if (piece.variant == 0) continue;
        // World positions beyond the int range are not drawn.
        if (x < INT32_MIN / 2 || x > INT32_MAX / 2 || y < INT32_MIN / 2 || y > INT32_MAX / 2) continue;
        piece.x = (int)x;
        piece.y = (int)y;
        pieces.push_back(piece);
    }
    if (pieces.empty()) return;
    if (c.pieces.size() <= layer_index) c.pieces.resize(layer_index + 1);
    c.pieces[layer_index].swap(pieces);
}
