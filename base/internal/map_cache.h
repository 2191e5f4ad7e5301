#ifndef KOR_INTERNAL_MAP_CACHE_H
#define KOR_INTERNAL_MAP_CACHE_H

// What a map's draws read (KOR_Map's one private member, made by its load):
// for each kind of cell what is blitted, a tile as one layer shows it (its
// flips and the layer's opacity applied once, at load) or an animated tile's
// frames, and where tiles lie about their cells. Made by the load
// (map_variant.cpp), read by the draws (map_draw.cpp), released by
// KOR_Map::free; not for games.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

struct KOR_FrameRuns;

// How a variant is drawn.
#define KOR_MAP_DRAW_BLIT 0  // SDL's blit (keyed or alpha)
#define KOR_MAP_DRAW_COPY 1  // row copies: opaque, in the target's format
#define KOR_MAP_DRAW_RUNS 2  // the toolkit's runs of a keyed tile (video_blit.h)

struct KOR_MapVariant {
    SDL_Surface* image = NULL;  // borrowed from the map's images; null: draws nothing
    int how = KOR_MAP_DRAW_BLIT;
    KOR_FrameRuns* runs = NULL;  // KOR_MAP_DRAW_RUNS: owned by the variant, released with it
    int sx = 0, sy = 0;         // the tile's top-left corner on image
    int w = 0, h = 0;           // its size
    int dx = 0, dy = 0;         // where it goes relative to its cell's top-left corner
    // An animated tile: the variants of its frames (indexes into the map's
    // variants) and when each ends, in milliseconds from the start of a loop
    // of `period` milliseconds.
    std::vector<int> frames;
    std::vector<long> ends;
    long period = 0;
    int stop = -1;  // the first frame of no duration, where the animation stops; -1: none

    KOR_MapVariant() = default;
    // A variant owns its runs: it is never copied.
    KOR_MapVariant(const KOR_MapVariant&) = delete;
    KOR_MapVariant& operator=(const KOR_MapVariant&) = delete;
    ~KOR_MapVariant();
};

// A tile object as its layer draws it: the variant (index + 1) at the
// world position of its picture's top-left corner (the layer's offset not
// added), drawn while its object (by index in the layer's objects) is visible.
struct KOR_MapPiece {
    uint32_t variant = 0;
    int x = 0, y = 0;
    uint32_t object = 0;
};

// Where tiles lie about their cells along one axis: pixels from..to - 1
// from a cell's left (top) edge hold some tile's pixels. A draw visits, for
// each span, only the cells whose tiles it could bring into the view, so
// that a tileset's offset moves the cells a draw visits instead of widening
// them.
struct KOR_MapSpan {
    int from = 0, to = 0;
};

// The spans an axis keeps apart (a map has one a tileset offset, in most
// cases one in all); beyond them the two nearest are joined, a draw then
// visiting the cells between them too.
#define KOR_MAP_MAX_SPANS 16

// The spans of one axis, in order and apart.
struct KOR_MapSpans {
    KOR_MapSpan span[KOR_MAP_MAX_SPANS];
    int count = 0;

    // Takes in the pixels from..to - 1.
    void add(int from, int to);
};

// The whole record: the variants (owned, with their runs) and the spans.
struct KOR_MapCache {
    std::vector<KOR_MapVariant*> variants;
    KOR_MapSpans spans_x, spans_y;  // of every tile a variant draws
    std::set<std::string> unnamed;  // the layer names asked for that name no layer, each warned of once
    // The tile objects of each object layer (by the layer's index), in
    // drawing order; none (and no entry) for layers without any.
    std::vector<std::vector<KOR_MapPiece>> pieces;
    std::map<uint32_t, std::pair<long long, long long>> object_places;  // where each object picture goes
    std::map<uint32_t, SDL_Surface*> flipped;  // drawTile's flipped copies, by gid (in the map's images)

    KOR_MapCache() = default;
    KOR_MapCache(const KOR_MapCache&) = delete;
    KOR_MapCache& operator=(const KOR_MapCache&) = delete;
    // Releases every variant and its runs.
    ~KOR_MapCache();
};

#endif
