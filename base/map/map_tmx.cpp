#include "map_tmx.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "engine/engine_log.h"
#include "internal/engine_record.h"
#include "internal/map_cache.h"

// ---------------------------------------------------------------- properties

const KOR_MapProperty* KOR_MapProperties::find(const char* name) const
{
    if (name == NULL) return NULL;
    for (const KOR_MapProperty& p : list)
        if (p.name == name) return &p;
    return NULL;
}

const char* KOR_MapProperties::string(const char* name, const char* fallback) const
{
    const KOR_MapProperty* p = find(name);
    return p != NULL ? p->value.c_str() : fallback;
}

long KOR_MapProperties::integer(const char* name, long fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL || p->value.empty()) return fallback;
    errno = 0;
    char* end = NULL;
    long v = strtol(p->value.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return fallback;
    return v;
}

double KOR_MapProperties::number(const char* name, double fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL || p->value.empty()) return fallback;
    char* end = NULL;
    double v = strtod(p->value.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return fallback;
    return v;
}

bool KOR_MapProperties::flag(const char* name, bool fallback) const
{
    const KOR_MapProperty* p = find(name);
    if (p == NULL) return fallback;
    if (p->value == "true") return true;
    if (p->value == "false") return false;
    double v = number(name, NAN);
    if (std::isnan(v)) return fallback;
    return v != 0;
}

const KOR_MapTile* KOR_MapTileset::tile(int id) const
{
    auto it = std::lower_bound(tiles.begin(), tiles.end(), id,
                               [](const KOR_MapTile& t, int v) { return t.id < v; });
    return it != tiles.end() && it->id == id ? &*it : NULL;
}

uint32_t KOR_MapLayer::gidAt(int cx, int cy) const
{
    if (kind != KOR_MAP_LAYER_TILES) return 0;
    long long lx = (long long)cx - x, ly = (long long)cy - y;
    if (lx < 0 || ly < 0 || lx >= width || ly >= height) return 0;
    return gids[(size_t)ly * (size_t)width + (size_t)lx];
}

// ---------------------------------------------------------------- the record

// Moves: the new record takes every field, the source is left as a new one.
KOR_RECORD_MOVES(KOR_Map)

void KOR_Map::free()
{
    delete cache;
    for (SDL_Surface* s : images) SDL_FreeSurface(s);
    // A new record's fields, their containers' memory given back; the time
    // the game shows animated tiles at, whether its loads are confined and
    // the cache's budget are the game's, and stay.
    const long time = anim_time, budget = cache_budget;
    const bool confine = confined;
    static_cast<KOR_MapFields&>(*this) = KOR_MapFields();
    anim_time = time;
    confined = confine;
    cache_budget = budget;
}

size_t KOR_Map::cacheBytes() const
{
    return cache != NULL ? cache->composite.bytes : 0;
}

int KOR_Map::findLayer(const char* name) const
{
    if (name == NULL) return -1;
    for (size_t i = 0; i < layers.size(); i++)
        if (layers[i].name == name) return (int)i;
    return -1;
}

int KOR_Map::layerNamed(const char* name, const char* call) const
{
    int at = findLayer(name);
    if (at >= 0) return at;
    std::string key = name != NULL ? name : std::string(1, '\0');
    if (cache != NULL && !cache->unnamed.insert(key).second) return -1;
    if (name == NULL) KOR_LogError("*KOR_Map.%s: Warning no layer name given\n", call);
    else KOR_LogError("*KOR_Map.%s: Warning no layer is named '%.60s'\n", call, name);
    return -1;
}

// Floor division, for world pixels left of or above 0.
static long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

uint32_t KOR_Map::gidAt(int layer, int wx, int wy) const
{
    if (layer < 0 || (size_t)layer >= layers.size() || tilewidth <= 0 || tileheight <= 0) return 0;
    const KOR_MapLayer& l = layers[(size_t)layer];
    long long cx = floor_div((long long)wx - l.offset_x, tilewidth);
    long long cy = floor_div((long long)wy - l.offset_y, tileheight);
    if (cx < INT32_MIN || cx > INT32_MAX || cy < INT32_MIN || cy > INT32_MAX) return 0;
    return l.gidAt((int)cx, (int)cy);
}

uint32_t KOR_Map::gidAt(const char* layer, int wx, int wy) const
{
    int at = layerNamed(layer, "gidAt");
    return at >= 0 ? gidAt(at, wx, wy) : 0;
}

const KOR_MapTileset* KOR_Map::tilesetOf(uint32_t gid, int* local_id) const
{
    uint32_t g = gid & KOR_MAP_GID_MASK;
    if (g == 0) return NULL;
    auto it = std::upper_bound(tilesets.begin(), tilesets.end(), g,
                               [](uint32_t v, const KOR_MapTileset& t) { return v < (uint32_t)t.firstgid; });
    if (it == tilesets.begin()) return NULL;
    --it;
    if (g >= (uint32_t)it->firstgid + (uint32_t)it->tilecount) return NULL;
    if (local_id != NULL) *local_id = (int)(g - (uint32_t)it->firstgid);
    return &*it;
}

const KOR_MapTile* KOR_Map::tileAt(int layer, int wx, int wy) const
{
    int id = 0;
    const KOR_MapTileset* ts = tilesetOf(gidAt(layer, wx, wy), &id);
    return ts != NULL ? ts->tile(id) : NULL;
}

const KOR_MapTile* KOR_Map::tileAt(const char* layer, int wx, int wy) const
{
    int at = layerNamed(layer, "tileAt");
    return at >= 0 ? tileAt(at, wx, wy) : NULL;
}

bool KOR_Map::solidAt(const char* layer, const char* property, int x, int y, int w, int h) const
{
    int at = layerNamed(layer, "solidAt");
    return at >= 0 && solidAt(at, property, x, y, w, h);
}

bool KOR_Map::solidAt(int layer, const char* property, const KOR_Rect& r) const
{
    return solidAt(layer, property, r.x, r.y, r.w, r.h);
}

bool KOR_Map::solidAt(const char* layer, const char* property, const KOR_Rect& r) const
{
    return solidAt(layer, property, r.x, r.y, r.w, r.h);
}

bool KOR_Map::solidAt(int layer, const char* property, int x, int y, int w, int h) const
{
    if (w <= 0 || h <= 0 || property == NULL || tilewidth <= 0 || tileheight <= 0) return false;
    size_t first = 0, last = layers.size();
    if (layer >= 0) {
        if ((size_t)layer >= layers.size()) return false;
        first = (size_t)layer;
        last = first + 1;
    }
    for (size_t i = first; i < last; i++) {
        const KOR_MapLayer& l = layers[i];
        if (l.kind != KOR_MAP_LAYER_TILES || l.width <= 0 || l.height <= 0) continue;
        long long left = (long long)x - l.offset_x, top = (long long)y - l.offset_y;
        long long c0 = std::max(floor_div(left, tilewidth), (long long)l.x);
        long long c1 = std::min(floor_div(left + w - 1, tilewidth), (long long)l.x + l.width - 1);
        long long r0 = std::max(floor_div(top, tileheight), (long long)l.y);
        long long r1 = std::min(floor_div(top + h - 1, tileheight), (long long)l.y + l.height - 1);
        for (long long r = r0; r <= r1; r++)
            for (long long c = c0; c <= c1; c++) {
                uint32_t g = l.gids[(size_t)(r - l.y) * (size_t)l.width + (size_t)(c - l.x)];
                if (g == 0) continue;
                int id = 0;
                const KOR_MapTileset* ts = tilesetOf(g, &id);
                const KOR_MapTile* t = ts != NULL ? ts->tile(id) : NULL;
                if (t != NULL && t->properties.flag(property, false)) return true;
            }
    }
    return false;
}

// Whether object o of layer i is one findObject and findObjects look for.
static bool wanted(const KOR_MapObject& o, size_t i, const char* name, const char* type, int layer)
{
    return (layer < 0 || (size_t)layer == i) && (name == NULL || o.name == name) && (type == NULL || o.type == type);
}

std::vector<const KOR_MapObject*> KOR_Map::findObjects(const char* name, const char* type, int layer) const
{
    // Counted first, then listed into a list made once: running out of
    // memory is that one allocation, which gives an ERROR line and no
    // objects instead of an exception.
    std::vector<const KOR_MapObject*> out;
    size_t found = 0;
    for (size_t i = 0; i < layers.size(); i++)
        for (const KOR_MapObject& o : layers[i].objects) found += wanted(o, i, name, type, layer);
    try {
        out.reserve(found);
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.findObjects: ERROR out of memory listing %zu objects\n", found);
        return out;
    }
    for (size_t i = 0; i < layers.size(); i++)
        for (const KOR_MapObject& o : layers[i].objects)
            if (wanted(o, i, name, type, layer)) out.push_back(&o);
    return out;
}

const KOR_MapObject* KOR_Map::findObject(const char* name, const char* type, int layer) const
{
    for (size_t i = 0; i < layers.size(); i++) {
        if (layer >= 0 && (size_t)layer != i) continue;
        for (const KOR_MapObject& o : layers[i].objects) {
            if (name != NULL && o.name != name) continue;
            if (type != NULL && o.type != type) continue;
            return &o;
        }
    }
    return NULL;
}

const KOR_MapObject* KOR_Map::findObject(const char* name, const char* type, const char* layer) const
{
    int at = layerNamed(layer, "findObject");
    return at >= 0 ? findObject(name, type, at) : NULL;
}

std::vector<const KOR_MapObject*> KOR_Map::findObjects(const char* name, const char* type, const char* layer) const
{
    int at = layerNamed(layer, "findObjects");
    if (at < 0) return std::vector<const KOR_MapObject*>();
    return findObjects(name, type, at);
}
