#ifndef KOR_INTERNAL_MAP_CACHE_H
#define KOR_INTERNAL_MAP_CACHE_H

// What a map's draws read (KOR_Map's one private member, made by its load):
// for each kind of cell what is blitted, a tile as one layer shows it (its
// flips and the layer's opacity applied once, at load) or an animated tile's
// frames, and where tiles lie about their cells; and the composite of its
// static layers that draws copy the view from. Made by the load
// (map_variant.cpp) and the draws (map_chunks.cpp), read by the draws
// (map_draw.cpp), released by KOR_Map::free; not for games.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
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

// The side of a chunk of the static layers' composite, in pixels.
#define KOR_MAP_CHUNK_SIDE 256

// One chunk of the composite (map_chunks.h): the world pixels x * side to
// x * side + side - 1 across, the same down, of the layers it stands for.
struct KOR_MapChunk {
    long long x = 0, y = 0;      // its place, in chunks
    long shown = 0;              // the draw that last showed it
    SDL_Surface* pixels = NULL;  // the layers composited, in the target's format; null: drawn live
    // The part of it whose pixels do not depend on what lies under the
    // layers (x0..x1 - 1, y0..y1 - 1 of its own pixels), which is copied
    // from pixels; covered: the whole chunk.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool covered = false;
    bool used = false;           // the slot holds a chunk
};

// What a layer's draw reads that a game may change, as the composite
// found it.
struct KOR_MapLayerState {
    int kind = 0;
    bool visible = false;
    int offset_x = 0, offset_y = 0;
    double parallax_x = 1, parallax_y = 1;
    int x = 0, y = 0, width = 0, height = 0;  // its bounds in cells
    const uint32_t* cells = NULL;            // where its cells lie (another layer's put in its place: elsewhere)
    bool operator==(const KOR_MapLayerState& o) const
    {
        return kind == o.kind && visible == o.visible && offset_x == o.offset_x && offset_y == o.offset_y &&
               parallax_x == o.parallax_x && parallax_y == o.parallax_y && x == o.x && y == o.y &&
               width == o.width && height == o.height && cells == o.cells;
    }
};

// The composite of a map's bottom run of static layers (map_chunks.h):
// what it was made from, its chunks and what they hold. Made on a map's
// first draw, released with the cache.
struct KOR_MapComposite {
    int first = -1, last = -1;               // the layers it stands for, first to last - 1; -1: none yet
    std::vector<KOR_MapLayerState> states;   // theirs, when the chunks were made
    size_t layer_count = 0;
    int renderorder = 0, tilewidth = 0, tileheight = 0;
    Uint32 format[5] = {0, 0, 0, 0, 0};      // the chunks' pixel format: bits, red, green, blue, alpha masks
    bool off = false;                        // the layers' animated cells are too many to map: drawn live
    bool marked = false;                     // the chunks animated cells reach are marked
    std::set<std::pair<long long, long long>> animated;  // chunks an animated cell of the layers reaches
    std::vector<KOR_MapChunk> chunks;        // slots
    std::map<std::pair<long long, long long>, int> at;  // a chunk's slot by its place
    std::vector<int> unused;                 // free slots
    size_t bytes = 0;                        // of the chunks' pixels
    long draws = 0;                          // draws that used the composite
    // Draws that asked for it, kept when it starts over: the last that
    // found what its layers read changed, and the first that may make
    // chunks again.
    long asked = 0, changed = 0, settled = 0;
    // The chunks the last draw showed (x0 to x1 - 1 across, y0 to y1 - 1
    // down), their slots row by row; valid false after any chunk is dropped.
    long long view_x0 = 0, view_y0 = 0, view_x1 = 0, view_y1 = 0;
    std::vector<int> view;
    bool view_valid = false;

    KOR_MapComposite() = default;
    KOR_MapComposite(const KOR_MapComposite&) = delete;
    KOR_MapComposite& operator=(const KOR_MapComposite&) = delete;
    // Releases every chunk (what they are made from stays noted).
    void release();
    // Releases every chunk and forgets what they were made from.
    void clear();
    ~KOR_MapComposite() { clear(); }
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
    KOR_MapComposite composite;  // the static layers' chunks (map_chunks.h)
    // What tiles made after the load (KOR_Map::setGid, drawTile) go on
    // from: each variant by its key (gid, alpha, still, tint number; index +
    // 1), the map's tints by their numbers, each layer's opacity (out of
    // 255) and tint as loaded, the pixels and animation frames the load
    // counted, and the tiles' images as decoded where the display's format
    // would lose what a tint needs (fewer than 8 bits a channel): grid
    // tilesets' by firstgid, collection tiles' by firstgid and id (owned).
    std::unordered_map<uint64_t, uint32_t> index;
    std::map<Uint32, uint32_t> tint_numbers;
    std::vector<std::pair<int, Uint32>> looks;
    long long pixels = 0, frames = 0;
    std::string name;  // the map as the load's log named it
    std::map<int, SDL_Surface*> grid_raws;
    std::map<std::pair<int, int>, SDL_Surface*> tile_raws;
    std::set<uint32_t> refused;  // gids drawTile could not make a copy of (said once)

    KOR_MapCache() = default;
    KOR_MapCache(const KOR_MapCache&) = delete;
    KOR_MapCache& operator=(const KOR_MapCache&) = delete;
    // Releases every variant and its runs.
    ~KOR_MapCache();
};

#endif
