#ifndef KOR_INTERNAL_MAP_VARIANT_H
#define KOR_INTERNAL_MAP_VARIANT_H

// A map's images and tiles as its draws show them, made once while it
// loads: each image file decoded once (and once more per transparent colour
// a tileset gives it), converted to the display's format once into the
// map's images; a tile's flipped or faded copy; and the variants draw()
// blits for each kind of cell (map_cache.h), with how far a tile reaches
// past its cell. Failures write their ERROR line and end the load
// (map_read.h). Internal: not installed, games do not include it.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>

#include "internal/map_cache.h"
#include "internal/map_read.h"

// An image file as the load decoded it, and its copy in the display's format.
struct KOR_MapImage {
    SDL_Surface* raw = NULL;        // as decoded, trans applied; the load's
    SDL_Surface* converted = NULL;  // display format, in the map's images; null until asked for
};

class KOR_MapVariants {
public:
    // Makes the map's draw cache, which the variants go into.
    explicit KOR_MapVariants(KOR_MapReader& reader);
    // Frees the images as decoded (the converted ones are the map's).
    ~KOR_MapVariants();
    KOR_MapVariants(const KOR_MapVariants&) = delete;
    KOR_MapVariants& operator=(const KOR_MapVariants&) = delete;

    // The image of the <image> element img of f (its source, relative to f,
    // and its trans colour), decoded once.
    KOR_MapImage& image(const KOR_MapXml& f, const pugi::xml_node& img);

    // The image converted to the display's format, once, into the map's
    // images; fails the load at img when it cannot be.
    SDL_Surface* converted(KOR_MapImage& image, const KOR_MapXml& f, const pugi::xml_node& img);

    // The decoded image a grid tileset (by its firstgid) cuts its tiles
    // from, and a collection tile's own (by firstgid and local id; false
    // when that tile has one already).
    void gridImage(int firstgid, SDL_Surface* raw);
    bool tileImage(int firstgid, int id, SDL_Surface* raw);

    // The index + 1 in the map's variants of the cell kind that gid (flip
    // flags included) shows on a layer of opacity alpha (1 to 255), made on
    // first use; still: an animation's frame, shown as it is. 0 for a gid
    // beyond every tileset.
    // tint: the layer's tint colour (0xAARRGGBB), KOR_MAP_NO_TINT for none.
    uint32_t variant(uint32_t gid, int alpha, bool still, Uint32 tint = KOR_MAP_NO_TINT);

    // The tile of local id in ts as decoded, flipped by flags (only the
    // diagonal flip, when given, or none), in 32-bit display format with
    // alpha: a new surface the caller frees; null when ts has no such
    // image. Counted against the pixel budget.
    SDL_Surface* tilePixels(const KOR_MapTileset& ts, int id, uint32_t flags);

    // Takes v (with its image, in the map's images, and its size set) into
    // the map's variants: how it is drawn chosen, placed at its cell's
    // top-left corner. Returns its index + 1.
    uint32_t keep(KOR_MapVariant* v);

    // An animation of the variants frames (indexes + 1), each shown as the
    // tile's animation times its frames. Returns its index + 1.
    uint32_t keepAnimation(const std::vector<uint32_t>& frames, const std::vector<KOR_MapFrame>& animation);

    // The map's draw cache, which the variants go into.
    KOR_MapCache& cache() { return c; }

    // Counts n more pixels of images against the map's limit (the reader's).
    void spend(long long n);

    // At the end of a load: what tiles made after it go on from (the
    // counts, the layers' looks, the map's name, and the tiles' images as
    // decoded where the display's format would lose what a tint needs).
    void finish();
    // After a load: the images the tiles of ts (local id and the frames of
    // its animation) are cut from, as finish() kept them or in the display's
    // format, and the load's counts gone on from.
    void goOn(const KOR_MapTileset& ts, int id);
    // After a load: the counts kept for the next tile made.
    void keepCounts();

    // Variants made for tile objects, by what makes them alike (the map's
    // objects module keeps them here to share them between layers).
    std::map<std::string, uint32_t> object_index;

private:
    KOR_MapReader& r;
    KOR_Map& m;
    KOR_MapCache& c;
    std::map<std::string, KOR_MapImage> images;  // by path and trans
    // The raw images of the tiles, by their tileset's firstgid (tilesets are
    // sorted by it after they are read): collection tiles' by id too, grid
    // tilesets' borrowed from images.
    std::map<std::pair<int, int>, SDL_Surface*> tile_raws;
    std::map<int, SDL_Surface*> grid_raws;
    std::unordered_map<uint64_t, uint32_t>& index;  // the cache's: variant key -> index + 1
    std::map<Uint32, uint32_t>& tint_numbers;       // the cache's: the map's tints, numbered from 1 as they are met

    static KOR_MapCache& cacheOf(KOR_Map& map);
    [[noreturn]] void unloaded(const KOR_MapXml& f, const pugi::xml_node& n, const std::string& path);
    KOR_MapImage& decoded(const KOR_MapXml& f, const pugi::xml_node& n, const std::string& path, const char* trans);
    uint32_t tintNumber(Uint32 tint);
    // The raw image tile id of ts is cut from, and where: (x, y) and its
    // size; NULL when the tileset has no such image.
    SDL_Surface* rawTile(const KOR_MapTileset& ts, int id, int* x, int* y, int* w, int* h) const;
    SDL_Surface* tileSurface(const KOR_MapTileset& ts, int id, uint32_t flags, int alpha, Uint32 tint, int* w, int* h);
    uint32_t animated(uint64_t key, const KOR_MapTileset& ts, const KOR_MapTile& info, uint32_t flags, int alpha,
                      Uint32 tint, KOR_MapVariant* v);
    uint32_t still_animation(uint64_t key, uint32_t at);
    uint32_t placed(uint64_t key, const KOR_MapTileset& ts, KOR_MapVariant* v, int w, int h);
    // How v (its image set) is drawn, its runs made and counted against the
    // pixel limit (the most they can take first, then what they took).
    void choose(KOR_MapVariant& v);
};

// The variant (index + 1) that gid (flip flags included) shows on a layer
// of opacity alpha (1 to 255) and tint tint, when the map has made it; 0
// when it has not.
uint32_t KOR_MapFindVariant(const KOR_MapCache& c, uint32_t gid, int alpha, Uint32 tint);

// A copy of img (display format) with every pixel's alpha scaled by alpha
// out of 255, keyed pixels transparent; null when memory runs out.
SDL_Surface* KOR_MapFadedCopy(SDL_Surface* img, int alpha);

// A copy of the w by h block at (x, y) of img flipped by the flags (the
// diagonal flip first, then the horizontal and the vertical, as Tiled
// applies them), in img's format with its palette, colour key and alpha;
// null when memory runs out.
SDL_Surface* KOR_MapFlippedCopy(SDL_Surface* img, int x, int y, int w, int h, uint32_t flags);

// img repeated nx times across and ny times down, in its format and with
// its colour key and alpha flags; null when memory runs out.
SDL_Surface* KOR_MapRepeatedCopy(SDL_Surface* img, int nx, int ny);

// A copy of img (any format) in 32-bit display format with alpha, its
// colours multiplied by tint (0xAARRGGBB) as Tiled multiplies them; keyed
// pixels transparent; null when memory runs out.
SDL_Surface* KOR_MapTintedCopy(SDL_Surface* img, Uint32 tint);

// img as a layer of opacity alpha (1 to 255) and tint colour tint shows it,
// in display format: tinted (when tint is not KOR_MAP_NO_TINT), kept opaque
// when it stays opaque, then faded (when alpha < 255). Null when memory runs out.
SDL_Surface* KOR_MapLookedCopy(SDL_Surface* img, int alpha, Uint32 tint);

#endif
