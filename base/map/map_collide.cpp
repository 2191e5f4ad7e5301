#include "map_collide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/engine_log.h"

namespace {

long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

int clamp_int(long long v)
{
    return (int)std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v));
}

// A rectangle of long long edges, [x0, x1) x [y0, y1).
struct Box {
    long long x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box box_of(const KOR_Rect& r)
{
    return {r.x, r.y, (long long)r.x + std::max(r.w, 0), (long long)r.y + std::max(r.h, 0)};
}

KOR_Rect rect_of(const Box& b)
{
    return KOR_Rect(clamp_int(b.x0), clamp_int(b.y0), clamp_int(b.x1 - b.x0), clamp_int(b.y1 - b.y0));
}

// What a tile says of collision: 1 solid (its cell, or its shapes), -1
// not solid (it decides so), 0 nothing (the layers below decide).
int answer(const KOR_Map& m, const KOR_MapLayer& l, long long cx, long long cy, const char* property, bool shapes,
           uint32_t* gid, const KOR_MapTileset** ts, const KOR_MapTile** tile)
{
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return 0;
    uint32_t g = l.gidAt((int)cx, (int)cy);
    if (g == 0) return 0;
    int id = 0;
    const KOR_MapTileset* set = m.tilesetOf(g, &id);
    const KOR_MapTile* t = set != NULL ? set->tile(id) : NULL;
    if (t == NULL) return 0;
    *gid = g;
    *ts = set;
    *tile = t;
    // A property that reads as neither true nor false says nothing.
    if (t->properties.find(property) != NULL) {
        bool yes = t->properties.flag(property, true), no = !t->properties.flag(property, false);
        if (yes && !no) return 1;
        if (no && !yes) return -1;
    }
    return shapes && !t->shapes.empty() ? 1 : 0;
}

// The size of a tile's image as a cell shows it (a collection tile's own,
// turned by a diagonal flip).
void drawn_size(const KOR_MapTileset& ts, const KOR_MapTile& t, uint32_t gid, int* w, int* h)
{
    *w = ts.tilewidth;
    *h = ts.tileheight;
    if (ts.image == NULL && t.image != NULL) {
        *w = t.image->w;
        *h = t.image->h;
    }
    if (gid & KOR_MAP_FLIP_D) std::swap(*w, *h);
}

// A shape's rectangle in world pixels: flipped with its tile, placed on the
// tile's image (image_x, image_y: its top-left corner), edges rounded to the
// nearest pixel.
Box shape_box(const KOR_MapObject& s, uint32_t gid, int iw, int ih, long long image_x, long long image_y)
{
    double x = s.x, y = s.y, w = s.width, h = s.height;
    if (gid & KOR_MAP_FLIP_D) {
        std::swap(x, y);
        std::swap(w, h);
    }
    if (gid & KOR_MAP_FLIP_H) x = iw - x - w;
    if (gid & KOR_MAP_FLIP_V) y = ih - y - h;
    auto edge = [](long long at, double v) { return at + (long long)std::floor(v + 0.5); };
    return {edge(image_x, x), edge(image_y, y), edge(image_x, x + w), edge(image_y, y + h)};
}

}  // namespace

void KOR_MapCollision::measure()
{
    // The farthest a shape lies from its cell, for any flip: the tile's
    // image past the cell (tall tiles, tile offsets) and the shape past the
    // image.
    reach = 0;
    if (map == NULL) return;
    for (const KOR_MapTileset& ts : map->tilesets)
        for (const KOR_MapTile& t : ts.tiles) {
            if (t.shapes.empty()) continue;
            int w = 0, h = 0;
            drawn_size(ts, t, 0, &w, &h);
            double over = 0;
            for (const KOR_MapObject& s : t.shapes)
                over = std::max({over, -s.x, -s.y, s.x + s.width - w, s.y + s.height - h});
            long long r = (long long)std::max(w, h) + std::abs(ts.offset_x) + std::abs(ts.offset_y) +
                          (long long)std::ceil(std::min(over, 1e9)) + 1;
            reach = (int)std::max<long long>(reach, std::min<long long>(r, INT32_MAX / 4));
        }
}

int KOR_MapCollision::init(const KOR_Map& m, const char* prop)
{
    map = &m;
    layers.clear();
    property = prop != NULL ? prop : "";
    for (size_t i = 0; i < m.layers.size(); i++)
        if (m.layers[i].kind == KOR_MAP_LAYER_TILES && m.layers[i].properties.flag(KOR_MAP_COLLISION_LAYER, false))
            layers.push_back((int)i);
    if (layers.empty())
        for (size_t i = 0; i < m.layers.size(); i++)
            if (m.layers[i].kind == KOR_MAP_LAYER_TILES && m.layers[i].properties.flag(KOR_MAP_COLLISION_LAYER, true))
                layers.push_back((int)i);
    measure();
    return layers.empty() || prop == NULL ? 1 : 0;
}

int KOR_MapCollision::init(const KOR_Map& m, const char* prop, const std::vector<std::string>& names)
{
    map = &m;
    layers.clear();
    property = prop != NULL ? prop : "";
    bool missing = false;
    for (const std::string& name : names) {
        int at = -1;
        for (size_t i = 0; i < m.layers.size() && at < 0; i++)
            if (m.layers[i].kind == KOR_MAP_LAYER_TILES && m.layers[i].name == name) at = (int)i;
        if (at < 0) {
            KOR_LogError("*KOR_MapCollision.init: Warning no tile layer is named '%.60s'\n", name.c_str());
            missing = true;
        } else if (std::find(layers.begin(), layers.end(), at) == layers.end()) {
            layers.push_back(at);
        }
    }
    // A name that names nothing: nothing is answered, never some of the layers.
    if (missing) layers.clear();
    std::sort(layers.begin(), layers.end());
    measure();
    return missing || prop == NULL ? 1 : 0;
}

// Calls found(solid) for every solid part overlapping area, until it
// returns true (then true).
template <class Visit>
bool KOR_MapCollision::visit(const KOR_Rect& area, Visit&& found) const
{
    if (map == NULL || area.empty() || map->tilewidth <= 0 || map->tileheight <= 0) return false;
    const KOR_Map& m = *map;
    const long long tw = m.tilewidth, th = m.tileheight;
    const Box a = box_of(area);
    const char* prop = property.c_str();
    for (size_t k = 0; k < layers.size(); k++) {
        const int li = layers[k];
        if (li < 0 || (size_t)li >= m.layers.size()) continue;
        const KOR_MapLayer& l = m.layers[(size_t)li];
        if (l.kind != KOR_MAP_LAYER_TILES || l.width <= 0 || l.height <= 0) continue;
        const long long left = a.x0 - l.offset_x, top = a.y0 - l.offset_y;
        const long long right = a.x1 - l.offset_x, bottom = a.y1 - l.offset_y;
        const long long c0 = std::max(floor_div(left - reach, tw), (long long)l.x);
        const long long c1 = std::min(floor_div(right - 1 + reach, tw), (long long)l.x + l.width - 1);
        const long long r0 = std::max(floor_div(top - reach, th), (long long)l.y);
        const long long r1 = std::min(floor_div(bottom - 1 + reach, th), (long long)l.y + l.height - 1);
        for (long long r = r0; r <= r1; r++)
            for (long long c = c0; c <= c1; c++) {
                uint32_t gid = 0;
                const KOR_MapTileset* ts = NULL;
                const KOR_MapTile* t = NULL;
                if (answer(m, l, c, r, prop, shapes, &gid, &ts, &t) <= 0) continue;
                // An upper collision layer's tile at the same cell decides first.
                bool decided = false;
                for (size_t j = k + 1; j < layers.size() && !decided; j++) {
                    const int lj = layers[j];
                    if (lj < 0 || (size_t)lj >= m.layers.size() || m.layers[(size_t)lj].kind != KOR_MAP_LAYER_TILES) continue;
                    uint32_t g2 = 0;
                    const KOR_MapTileset* ts2 = NULL;
                    const KOR_MapTile* t2 = NULL;
                    decided = answer(m, m.layers[(size_t)lj], c, r, prop, shapes, &g2, &ts2, &t2) != 0;
                }
                if (decided) continue;
                KOR_MapSolid s;
                s.layer = li;
                s.cell_x = (int)c;
                s.cell_y = (int)r;
                s.gid = gid;
                s.tile = t;
                const long long cell_x = c * tw + l.offset_x, cell_y = r * th + l.offset_y;
                if (!shapes || t->shapes.empty()) {
                    const Box cell = {cell_x, cell_y, cell_x + tw, cell_y + th};
                    if (!cell.overlaps(a)) continue;
                    s.rect = rect_of(cell);
                    if (found(s)) return true;
                    continue;
                }
                int iw = 0, ih = 0;
                drawn_size(*ts, *t, gid, &iw, &ih);
                const long long image_x = cell_x + ts->offset_x, image_y = cell_y + th - ih + ts->offset_y;
                for (const KOR_MapObject& shape : t->shapes) {
                    if (shape.kind == KOR_MAP_OBJECT_POINT) continue;
                    const Box b = shape_box(shape, gid, iw, ih, image_x, image_y);
                    if (b.empty() || !b.overlaps(a)) continue;
                    s.rect = rect_of(b);
                    s.shape = &shape;
                    if (found(s)) return true;
                }
            }
    }
    return false;
}

bool KOR_MapCollision::solidAt(const KOR_Rect& r) const
{
    return visit(r, [](const KOR_MapSolid&) { return true; });
}

bool KOR_MapCollision::solidAt(int x, int y) const
{
    return solidAt(KOR_Rect(x, y, 1, 1));
}

std::vector<KOR_MapSolid> KOR_MapCollision::solidsAt(const KOR_Rect& r) const
{
    std::vector<KOR_MapSolid> out;
    visit(r, [&out](const KOR_MapSolid& s) {
        out.push_back(s);
        return false;
    });
    return out;
}

KOR_MapMove KOR_MapCollision::move(const KOR_Rect& r, int dx, int dy) const
{
    KOR_MapMove out;
    out.rect = r;
    // Positions are kept in 64 bits and the result held to the int range.
    long long x = r.x, y = r.y;
    const long long w = r.w, h = r.h;
    const long long tx = (long long)r.x + dx, ty = (long long)r.y + dy;
    auto finish = [&]() {
        out.rect = KOR_Rect(clamp_int(x), clamp_int(y), r.w, r.h);
        out.moved_x = clamp_int(x - r.x);
        out.moved_y = clamp_int(y - r.y);
        return out;
    };
    if (r.empty() || map == NULL || layers.empty() || map->tilewidth <= 0 || map->tileheight <= 0) {
        x = tx;
        y = ty;
        return finish();
    }
    // Where solids can lie at all: the collision layers' cells, and as far
    // past them as shapes reach.
    Box world = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int li : layers) {
        if (li < 0 || (size_t)li >= map->layers.size()) continue;
        const KOR_MapLayer& l = map->layers[(size_t)li];
        if (l.kind != KOR_MAP_LAYER_TILES || l.width <= 0 || l.height <= 0) continue;
        world.x0 = std::min(world.x0, (long long)l.x * map->tilewidth + l.offset_x - reach - 1);
        world.y0 = std::min(world.y0, (long long)l.y * map->tileheight + l.offset_y - reach - 1);
        world.x1 = std::max(world.x1, ((long long)l.x + l.width) * map->tilewidth + l.offset_x + reach + 1);
        world.y1 = std::max(world.y1, ((long long)l.y + l.height) * map->tileheight + l.offset_y + reach + 1);
    }
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const long long nx = std::llabs((long long)dx), ny = std::llabs((long long)dy);
    const bool x_major = nx >= ny;
    const long long major = x_major ? nx : ny, minor = x_major ? ny : nx;
    long long done_x = 0, done_y = 0;  // steps taken each way
    bool blocked_x = nx == 0, blocked_y = ny == 0;
    // The solids near the path: gathered for an area a segment of the path
    // sweeps, gathered again when the next step leaves it.
    std::vector<KOR_MapSolid> near;
    Box gathered = {0, 0, 0, 0};
    const long long segment = std::max<long long>(8, std::min(map->tilewidth, map->tileheight));
    // The steps of the line, each way, after i steps the larger way.
    auto minor_after = [&](long long i) { return major == 0 ? 0 : (2 * i * minor + major) / (2 * major); };
    auto swept = [&](long long ax, long long ay, long long bx, long long by) {
        return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + w, std::max(ay, by) + h};
    };
    // One step (sx or sy) if nothing solid is in its way; false when blocked.
    auto step = [&](bool along_x) {
        const long long nx2 = along_x ? x + sx : x, ny2 = along_x ? y : y + sy;
        const Box now = {x, y, x + w, y + h}, next = {nx2, ny2, nx2 + w, ny2 + h};
        if (next.x0 < gathered.x0 || next.y0 < gathered.y0 || next.x1 > gathered.x1 || next.y1 > gathered.y1) {
            // The next segment's sweep, up to `segment` steps each way still to go.
            const long long ax = x + (blocked_x ? 0 : sx * std::min(segment, nx - done_x));
            const long long ay = y + (blocked_y ? 0 : sy * std::min(segment, ny - done_y));
            gathered = swept(x, y, ax, ay);
            gathered.x0--, gathered.y0--, gathered.x1++, gathered.y1++;
            near.clear();
            if (gathered.overlaps(world))
                visit(rect_of(gathered), [&near](const KOR_MapSolid& s) {
                    near.push_back(s);
                    return false;
                });
        }
        for (const KOR_MapSolid& s : near) {
            const Box b = box_of(s.rect);
            if (b.overlaps(next) && !b.overlaps(now)) {
                if (along_x) {
                    out.hit_x = true;
                    out.solid_x = s;
                } else {
                    out.hit_y = true;
                    out.solid_y = s;
                }
                return false;
            }
        }
        x = nx2;
        y = ny2;
        return true;
    };
    // From far away: straight to just before the first step at which the
    // rectangle could meet a solid (along each way it moves monotonically,
    // so the steps at which it lies across the solids' span are one run).
    long long i = 0;
    {
        const long long x0 = x, y0 = y;
        auto place = [&](long long k, long long* px, long long* py) {
            const long long mk = minor_after(k);
            *px = x0 + sx * (x_major ? k : mk);
            *py = y0 + sy * (x_major ? mk : k);
        };
        // Whether after k steps the rectangle reaches into the solids' span
        // along one way from the side it comes from (false for good when it
        // moves away or not at all).
        auto reached = [&](long long k, bool along_x) {
            long long px = 0, py = 0;
            place(k, &px, &py);
            if (along_x) return sx > 0 ? px + w > world.x0 : px < world.x1;
            return sy > 0 ? py + h > world.y0 : py < world.y1;
        };
        auto across = [&](long long k, bool along_x) {
            long long px = 0, py = 0;
            place(k, &px, &py);
            return along_x ? (px < world.x1 && px + w > world.x0) : (py < world.y1 && py + h > world.y0);
        };
        // The first step at which it lies across the span along that way.
        auto first = [&](bool along_x) {
            if (across(0, along_x)) return 0LL;
            if (!reached(major, along_x)) return major + 1;
            long long lo = 0, hi = major;  // reached(lo) false, reached(hi) true
            while (hi - lo > 1) {
                const long long mid = lo + (hi - lo) / 2;
                if (reached(mid, along_x)) hi = mid;
                else lo = mid;
            }
            return hi;
        };
        const long long skip = std::max(first(true), first(false)) - 1;
        if (skip > 0 && skip <= major) {
            i = skip;
            done_x = x_major ? i : minor_after(i);
            done_y = x_major ? minor_after(i) : i;
            x = x0 + sx * done_x;
            y = y0 + sy * done_y;
        }
    }
    while (i < major) {
        // Far from every solid the rest of the way: straight to the end.
        const long long to_x = blocked_x ? x : tx, to_y = blocked_y ? y : ty;
        if (!swept(x, y, to_x, to_y).overlaps(world)) {
            x = to_x;
            y = to_y;
            break;
        }
        if (blocked_x && blocked_y) break;
        i++;
        const long long want_major = i, want_minor = minor_after(i);
        const long long want_x = x_major ? want_major : want_minor, want_y = x_major ? want_minor : want_major;
        // The larger way's step first, then the other's.
        for (int pass = 0; pass < 2; pass++) {
            const bool along_x = (pass == 0) == x_major;
            if (along_x) {
                while (!blocked_x && done_x < want_x) {
                    if (step(true)) done_x++;
                    else blocked_x = true;
                }
            } else {
                while (!blocked_y && done_y < want_y) {
                    if (step(false)) done_y++;
                    else blocked_y = true;
                }
            }
        }
        // One way blocked: the other goes on alone, straight.
        if (x_major && blocked_x && !blocked_y) i = major;
        if (!x_major && blocked_y && !blocked_x) i = major;
    }
    // What is left of the unblocked way (after the larger way was blocked).
    while (!blocked_x && done_x < nx) {
        if (!swept(x, y, tx, y).overlaps(world)) {
            x = tx;
            break;
        }
        if (step(true)) done_x++;
        else blocked_x = true;
    }
    while (!blocked_y && done_y < ny) {
        if (!swept(x, y, x, ty).overlaps(world)) {
            y = ty;
            break;
        }
        if (step(false)) done_y++;
        else blocked_y = true;
    }
    return finish();
}
