/*
 * Changes one cell of a loaded tile layer and finds or makes the variant drawn for it. The setGid
 * that takes a name resolves it to an index and hands over to the other one, which checks layer,
 * cell and gid before it touches anything. KOR_MapTileNow then looks in the cache and, on a miss,
 * makes the variant with the loader's own reader and variant classes, undoing partial work on
 * failure. The layer's gids and cells are written last, so a refused call leaves both as they
 * were.
 */
#include "map_tmx.h"

#include <new>

#include "engine/engine_log.h"
#include "internal/map_cache.h"
#include "internal/map_chunks.h"
#include "internal/map_edit.h"
#include "internal/map_read.h"
#include "internal/map_variant.h"

// A map changed after its load: tiles set by the game (setGid) and the
// tiles made for them (and for drawTile) as the load makes its own.

uint32_t KOR_MapTileNow(KOR_Map& m, KOR_MapCache& c, uint32_t gid, int alpha, Uint32 tint, const char* call)
{
    uint32_t found = KOR_MapFindVariant(c, gid, alpha, tint);
    if (found != 0) return found;
    int id = 0;
    const KOR_MapTileset* ts = m.tilesetOf(gid, &id);
    if (ts == NULL) return 0;
    // What a failure leaves is taken back: the variants and images made on
    // the way (the spans they added only widen what a draw looks at).
    const size_t variants = c.variants.size(), images = m.images.size();
    uint32_t made = 0;
    try {
        KOR_MapReader r(m);
        r.call = call;
        r.map_name = c.name;
        KOR_MapVariants v(r);
        v.goOn(*ts, id);
        made = v.variant(gid, alpha, false, tint);
        v.keepCounts();
    } catch (const KOR_MapLoadFailed&) {
        made = 0;
    } catch (const std::bad_alloc&) {
        KOR_LogError("*KOR_Map.%s: ERROR out of memory making a copy of tile %u\n", call, gid & KOR_MAP_GID_MASK);
        made = 0;
    }
    if (made != 0) return made;
    for (size_t i = variants; i < c.variants.size(); i++) delete c.variants[i];
    c.variants.resize(variants);
    for (auto it = c.index.begin(); it != c.index.end();) {
        // Index values are positions in c.variants plus one, as 0 means not found. With 5 variants
        // before the call, values up to 5 stay and 6 upwards are erased, since their variants were
        // just deleted.
        if (it->second > variants) it = c.index.erase(it);
        else ++it;
    }
    for (size_t i = images; i < m.images.size(); i++) SDL_FreeSurface(m.images[i]);
    m.images.resize(images);
    return 0;
}

int KOR_Map::setGid(const char* layer, int cx, int cy, uint32_t gid)
{
    int at = layerNamed(layer, "setGid");
    if (at < 0) return 1;
    return setGid(at, cx, cy, gid);
}

int KOR_Map::setGid(int layer, int cx, int cy, uint32_t gid)
{
    if (layer < 0 || (size_t)layer >= layers.size() || cache == NULL) {
        KOR_LogError("*KOR_Map.setGid: ERROR no layer %d (the map has %zu)\n", layer, layers.size());
        return 1;
    }
    KOR_MapLayer& l = layers[(size_t)layer];
    if (l.kind != KOR_MAP_LAYER_TILES) {
        KOR_LogError("*KOR_Map.setGid: ERROR layer '%.60s' is not a tile layer\n", l.name.c_str());
        return 1;
    }
    // Subtracted in long long because cx may be any int and a layer of an infinite map may start
    // at a negative cell.
    const long long lx = (long long)cx - l.x, ly = (long long)cy - l.y;
    if (lx < 0 || ly < 0 || lx >= l.width || ly >= l.height || l.cells.size() != l.gids.size()) {
        KOR_LogError("*KOR_Map.setGid: ERROR cell (%d, %d) lies outside layer '%.60s' (cells %d, %d to %lld, %lld)\n",
                     cx, cy, l.name.c_str(), l.x, l.y, (long long)l.x + l.width - 1, (long long)l.y + l.height - 1);
        return 1;
    }
    if ((gid & KOR_MAP_FLIP_HEX) != 0) {
        KOR_LogError("*KOR_Map.setGid: ERROR gid %u carries the hexagonal rotation flag\n", gid);
        return 1;
    }
    if (gid != 0 && tilesetOf(gid, NULL) == NULL) {
        KOR_LogError("*KOR_Map.setGid: ERROR tile id %u lies beyond every tileset\n", gid & KOR_MAP_GID_MASK);
        return 1;
    }
    // Cells lie row by row: in a layer 10 wide, lx 3 and ly 2 give index 23.
    const size_t i = (size_t)ly * (size_t)l.width + (size_t)lx;
    // The layer's look as loaded: its tiles were made with it.
    const int alpha = (size_t)layer < cache->looks.size() ? cache->looks[(size_t)layer].first : 255;
    const Uint32 tint = (size_t)layer < cache->looks.size() ? cache->looks[(size_t)layer].second : KOR_MAP_NO_TINT;
    uint32_t cell = 0;
    // An emptied cell, or one in a fully transparent layer, needs no variant: cell stays 0 while
    // the gid is still recorded.
    if (gid != 0 && alpha > 0) {
        cell = KOR_MapTileNow(*this, *cache, gid, alpha, tint, "setGid");
        if (cell == 0) return 1;
    }
    // Must come before the two writes, as it is given the old cell value next to the new one.
    KOR_MapCellChanged(*this, *cache, layer, cx, cy, l.cells[i], cell);
    l.gids[i] = gid;
    l.cells[i] = cell;
    return 0;
}
