#ifndef KOR_MAP_TMX_H
#define KOR_MAP_TMX_H

// Levels made in the Tiled map editor: a map (KOR_Map) read from a TMX file
// with its tilesets, tile layers and object layers, and the questions a game
// asks of it (which tile lies at a world position, whether a rectangle
// touches solid tiles, where the objects named "start" or of type "goal"
// are). Drawing the map through a camera is map_draw.h's part.
//
//   KOR_Map level;                                  // owns tiles, images, objects
//   if (level.LoadTMX("levels/one.tmx") != 0) { /* ERROR lines say why; level is empty */ }
//   const KOR_MapObject* start = level.findObject("start", NULL);
//   int ground = level.findLayer("ground");
//   if (level.solidAt(ground, "solid", px, py, 16, 24)) { /* blocked */ }
//   level.draw(screen, camera_x, camera_y);         // map_draw.h
//   level.free();
//
// What is read: orthogonal maps (finite, or infinite with chunks), drawn in
// any of the four render orders; tile layers with data as XML <tile>
// elements, CSV, or base64 (uncompressed, zlib, gzip or zstd); tilesets
// embedded or in .tsx files (relative to the file that names them), with
// margin, spacing, tile offset, the image's transparent colour (trans),
// several per map (firstgid), and image-collection tilesets (one image a
// tile); tiles larger or smaller than the map's grid, placed at their
// cell's bottom-left corner; the three flip flags of a gid (horizontal,
// vertical, diagonal); layer visibility, opacity, offsets, tint colours and
// parallax factors (the map's parallax origin), group layers (their
// visibility, opacity, offset, tint and parallax carry to the layers they
// hold, which are listed in `layers` in drawing order, the groups
// themselves not); image layers (an image at the layer's offset, repeated
// across the view when it repeats); animated tiles (as Tiled times them);
// object layers (rectangles, ellipses, points, polygons and polylines with
// their points, tile objects, text) with name, type or class and
// properties; tile objects are drawn with their layer (map_draw.h), shapes
// are the game's data; tiles' collision shapes (map_collide.h); map,
// tileset, tile, layer and object properties (string, int, float, bool,
// color, file, object). A document type declaration that only names
// Tiled's DTD (its "include DTD reference" setting) is read past; the DTD
// is never read.
//
// What is refused with an ERROR line (the load fails): isometric, staggered
// and hexagonal maps; an unknown encoding or compression; any other
// document type declaration (one with declarations of its own, so no
// entity is ever declared or expanded); a tileset whose image is embedded
// data; a tileset file that names another tileset file; a colour, factor or
// size out of range. What is not drawn is named in a Warning line and the
// rest loads: object templates, tilesets' render size and fill mode, a
// tile's image cut from part of its file, fractional layer offsets (drawn
// at whole pixels), a tile object larger than KOR_MAP_MAX_OBJECT_SIDE.
//
// Map files are data from anyone, so every file (the map, its tilesets and
// their images) is opened without blocking, as a regular file only, and
// held to the limits below before anything is allocated for it (a tileset
// file that several tilesets name is read and parsed once); tileset
// images go through the checked image loader (KOR_SurfaceLoad, with its
// own limits, video_image.h) and are decoded once each, then converted to the
// display's format (KOR_SurfaceConvert: alpha kept where the image has it,
// the colour key otherwise), so the display must be open. A tile id beyond
// every tileset, a size out of range, malformed CSV or base64, data that
// decompresses to more or fewer bytes than the layer holds, a missing or
// unreadable tileset or image: each ends the load with an ERROR line
// naming the file and the line in it. Tile ids beyond every tileset are
// each named (the first 20, with their layer and cell) and the load goes on
// through the other layers before it fails.

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/engine_record.h"  // KOR_OwningRecord
#include "video/video_rect.h"

// Limits of a map's load.
#define KOR_MAP_MAX_FILE (32u << 20)       // bytes of a .tmx or .tsx file
#define KOR_MAP_MAX_SIDE 65536             // cells along a layer's side (width, height)
#define KOR_MAP_MAX_CELLS (1L << 22)       // cells of one layer (width times height)
#define KOR_MAP_MAX_ALL_CELLS (1L << 24)   // cells of all tile layers together
#define KOR_MAP_MAX_LAYERS 256             // layers, group layers included
#define KOR_MAP_MAX_TILESETS 256           // tilesets of one map
#define KOR_MAP_MAX_TILE_SIDE 4096         // pixels along a tile's or the grid's side
#define KOR_MAP_MAX_TILES (1L << 20)       // tiles of one tileset
#define KOR_MAP_MAX_OBJECTS (1L << 20)     // objects of all object layers
#define KOR_MAP_MAX_VARIANTS (1L << 16)    // distinct flipped or faded tiles the map draws
#define KOR_MAP_MAX_PIXELS (1L << 25)      // pixels of all the images a load decodes, converts and copies, and of the runs its tiles are drawn from (4 bytes a pixel)
#define KOR_MAP_MAX_CHUNK_CELLS (1L << 24) // cells of all the chunks of an infinite map's layers, as inflated
#define KOR_MAP_MAX_TILESET_BYTES (32u << 20)  // bytes of tileset files in all, a file counted each time it is named
#define KOR_MAP_MAX_FRAMES (1L << 20)      // animation frames listed in all: the tilesets' and every drawn copy's
#define KOR_MAP_MAX_ANIMATION_FRAMES 4096  // frames of one animation
#define KOR_MAP_MAX_ANIMATION_MS 0x7FFFFFFFL  // milliseconds one animation lasts, its frames' durations added
#define KOR_MAP_MAX_PARALLAX 1000          // a layer's parallax factor, either way (its own, and its groups' each)
#define KOR_MAP_MAX_OBJECT_SIDE 16384      // pixels along a drawn tile object's side (larger ones: a Warning, not drawn)
#define KOR_MAP_MAX_TILE_SHAPES 256        // collision shapes of one tile
#define KOR_MAP_MAX_SHAPES (1L << 16)      // collision shapes of all the tiles of a map's tilesets
#define KOR_MAP_MAX_POINTS (1L << 20)      // points of all polygons and polylines (objects and shapes)

// The bytes a map's draws keep by default for the composite of its static
// layers (KOR_MapFields::cache_budget, map_draw.h): 8 MiB, the chunks of an
// 800x600 view at 32 bits (5 MiB) and more.
#define KOR_MAP_CACHE_BUDGET (8L << 20)

// The flip flags in the top bits of a gid, as Tiled writes them.
#define KOR_MAP_FLIP_H 0x80000000u
#define KOR_MAP_FLIP_V 0x40000000u
#define KOR_MAP_FLIP_D 0x20000000u  // diagonal: x and y swapped, before the other two
#define KOR_MAP_FLIP_HEX 0x10000000u  // hexagonal maps only; refused on orthogonal ones
#define KOR_MAP_GID_MASK 0x0FFFFFFFu

// A layer's tint colour (0xAARRGGBB) when it has none: white, opaque.
#define KOR_MAP_NO_TINT 0xFFFFFFFFu

// A custom property: its name, its type as Tiled names it ("string", "int",
// "float", "bool", "color", "file", "object") and its value as written.
struct KOR_MapProperty {
    std::string name;
    std::string type;
    std::string value;
};

// The properties of a map, tileset, tile, layer or object, with readers that
// give a default when the property is absent or does not read as the type.
struct KOR_MapProperties {
    std::vector<KOR_MapProperty> list;

    // The property named name, or null.
    const KOR_MapProperty* find(const char* name) const;
    // Its value as written, or fallback.
    const char* string(const char* name, const char* fallback) const;
    // As an integer ("int", "object", or any text that reads whole as one).
    long integer(const char* name, long fallback) const;
    // As a number.
    double number(const char* name, double fallback) const;
    // As a truth value: true for "true" or a non-zero number, false for
    // "false" or 0; fallback for anything else.
    bool flag(const char* name, bool fallback) const;
};

// Kinds of object.
#define KOR_MAP_OBJECT_RECT 0
#define KOR_MAP_OBJECT_ELLIPSE 1
#define KOR_MAP_OBJECT_POINT 2
#define KOR_MAP_OBJECT_POLYGON 3   // x, y, width, height: the bounds of its points
#define KOR_MAP_OBJECT_POLYLINE 4  // the same
#define KOR_MAP_OBJECT_TILE 5      // a tile object (gid set); Tiled puts x, y at its bottom-left
#define KOR_MAP_OBJECT_TEXT 6

// A point of a polygon or polyline.
struct KOR_MapPoint {
    double x, y;
};

// An object of an object layer, in world pixels (layer offsets not added),
// or a tile's collision shape (KOR_MapTile::shapes), in its tile's pixels.
struct KOR_MapObject {
    int id = 0;
    int kind = KOR_MAP_OBJECT_RECT;
    std::string name;
    std::string type;        // type (class in newer files)
    double x = 0, y = 0, width = 0, height = 0;
    double rotation = 0;
    uint32_t gid = 0;        // tile objects: the gid, flip flags included
    bool visible = true;
    KOR_MapProperties properties;
    // A polygon's or polyline's points, relative to (x, y), the top-left
    // corner of their bounds.
    std::vector<KOR_MapPoint> points;
};

// One frame of an animated tile.
struct KOR_MapFrame {
    int tile;      // local id of the tile shown, in the same tileset
    int duration;  // milliseconds
};

// What a tileset says about one of its tiles (only tiles it says something
// about are listed: a <tile> element of the file).
struct KOR_MapTile {
    int id = 0;                         // local id in its tileset
    std::string type;                   // its type or class ("" when none)
    KOR_MapProperties properties;
    std::vector<KOR_MapFrame> animation;  // empty: not animated
    SDL_Surface* image = NULL;          // image-collection tiles: the tile's image in display format, owned by the map
    // Its collision shapes, drawn in Tiled's tile collision editor (the
    // tile's <objectgroup>): rectangles, ellipses, polygons, polylines and
    // points in the tile's own pixels (its image's top-left corner 0, 0),
    // each turned by its rotation already (x, y, width and height are the
    // bounds of the turned shape). map_collide.h asks them.
    std::vector<KOR_MapObject> shapes;
};

// A tileset: a grid of tiles cut from one image, or a collection of images.
struct KOR_MapTileset {
    int firstgid = 0;        // gid of its tile 0 in this map
    int tilecount = 0;       // gids firstgid .. firstgid + tilecount - 1 are its
    std::string name;
    std::string source;      // the .tsx file it came from, or "" when embedded
    int tilewidth = 0, tileheight = 0;  // pixels (the largest image, for collections)
    int margin = 0, spacing = 0, columns = 0;
    int offset_x = 0, offset_y = 0;     // tileoffset: added to where each tile is drawn
    // objectalignment: the point of a tile object's picture at its position
    // ("topleft", "top", ... "bottomright"); "" (unspecified): bottom-left.
    std::string object_alignment;
    SDL_Surface* image = NULL;          // the grid's image in display format, or null for a collection; owned by the map
    KOR_MapProperties properties;
    std::vector<KOR_MapTile> tiles;     // sorted by id

    // The tile record of local id, or null when the tileset says nothing of it.
    const KOR_MapTile* tile(int id) const;
};

// Kinds of layer.
#define KOR_MAP_LAYER_TILES 0
#define KOR_MAP_LAYER_OBJECTS 1
#define KOR_MAP_LAYER_IMAGE 2

// A tile, object or image layer. Cells are held for the layer's bounds in cells
// (x, y, width, height): the map's size for a finite map, the chunks' union
// for an infinite one (x and y may then be negative).
struct KOR_MapLayer {
    int kind = KOR_MAP_LAYER_TILES;
    int id = 0;
    std::string name;
    std::string group;       // names of the group layers it lies in, "a/b"; "" at the top
    bool visible = true;     // its own visibility and its groups'
    double opacity = 1;      // its own opacity times its groups'
    // Its tint colour (tintcolor, 0xAARRGGBB) multiplied with its groups':
    // every pixel of its tiles, tile objects or image multiplied with it as
    // Tiled multiplies them; KOR_MAP_NO_TINT for none.
    Uint32 tint = KOR_MAP_NO_TINT;
    // Its parallax factors (parallaxx, parallaxy) times its groups': the
    // layer is drawn with the camera at the map's parallax origin plus
    // factor times the camera's distance from it (map_draw.h); 1: with
    // the map.
    double parallax_x = 1, parallax_y = 1;
    bool repeat_x = false, repeat_y = false;  // image layers: repeated across the view (repeatx, repeaty)
    int offset_x = 0, offset_y = 0;  // pixels, its own offset plus its groups'
    int x = 0, y = 0, width = 0, height = 0;  // bounds in cells
    std::vector<uint32_t> gids;      // width * height gids, row by row, flip flags included; 0: no tile
    std::vector<uint32_t> cells;     // Private: what draw() draws per cell (0: nothing), made by the load
    std::vector<KOR_MapObject> objects;  // object layers
    SDL_Surface* image = NULL;       // image layers: the image in display format (its opacity applied), owned by the map; null: none
    KOR_MapProperties properties;

    // The gid (flip flags included) at cell (cx, cy) of the map's grid, 0
    // when there is none or the cell lies outside the layer.
    uint32_t gidAt(int cx, int cy) const;
};

// What a map's draws read, made by its load (opaque: the toolkit's own).
struct KOR_MapCache;

// KOR_Map's fields, all of them (its moves take them whole).
class KOR_MapFields : public KOR_OwningRecord {
public:
    int width = 0, height = 0;        // cells (a finite map's size; an infinite map's bounds)
    int tilewidth = 0, tileheight = 0;  // the grid, pixels
    bool infinite = false;
    int renderorder = 0;              // 0 right-down, 1 right-up, 2 left-down, 3 left-up
    // The map's world bounds in pixels: (0, 0, width * tilewidth,
    // height * tileheight) for a finite map; for an infinite one the union of
    // its layers' chunks, which may start left of or above 0.
    int bounds_x = 0, bounds_y = 0, bounds_w = 0, bounds_h = 0;
    Uint32 background = 0;            // backgroundcolor as 0xAARRGGBB, 0 when none
    // Where layers with parallax factors are drawn where they lie
    // (parallaxoriginx, parallaxoriginy; world pixels, 0 by default).
    double parallax_origin_x = 0, parallax_origin_y = 0;
    std::vector<KOR_MapTileset> tilesets;  // by firstgid
    std::vector<KOR_MapLayer> layers;      // tile and object layers in drawing order
    KOR_MapProperties properties;
    // The time animated tiles are shown at, in milliseconds: -1 (the
    // default) for the toolkit's clock, KOR_Ticks() (engine/engine_clock.h:
    // in a game of the frame loop the time of the frame being drawn, as a
    // replay gives it back, SDL_GetTicks() otherwise), or a time of the
    // game's own (a paused game, a test).
    long anim_time = -1;
    // Maps from a game's players (mods): true confines the loads to the map
    // file's own folder tree. A tileset file or image named by an absolute
    // path, by a ".." that climbs out of the folder (as written, from the
    // file that names it), or through a symbolic link that leads out of it,
    // is then refused with an ERROR line naming the path, and the load
    // fails; LoadTMXMemory's tree is its dir. Kept by free() and by loads, as
    // anim_time is; false (the default) reads files wherever a map names them.
    bool confined = false;
    // The most bytes draw() and drawView() keep for the composite of the
    // map's static layers (map_draw.h): chunks of its bottom tile layers
    // drawn once, which later draws copy the view from. KOR_MAP_CACHE_BUDGET
    // (8 MiB) by default; 0 (or less) keeps none and draws every layer every
    // time. A view whose chunks come to more than this is drawn without
    // them. Kept by free() and by loads, as anim_time is.
    long cache_budget = KOR_MAP_CACHE_BUDGET;
    // Read only: every image the map owns (its tilesets', tiles' and image
    // layers', and the copies its draws blit), released by free().
    std::vector<SDL_Surface*> images;

private:
    friend class KOR_Map;
    friend class KOR_MapVariants;  // the load's part that makes the cache
    KOR_MapCache* cache = NULL;    // Private: what draw() draws from, made by the load; owned
};

// A map: its grid, tilesets, layers and properties. A new record is empty
// (no layers, zero sizes); LoadTMX fills it, free() empties it. The map owns
// every image its tilesets use; the record cannot be copied, only moved
// (the source is left empty).
class KOR_Map : public KOR_MapFields {
public:
    ~KOR_Map() = default;  // does not free: call free()
    KOR_OWNING_RECORD(KOR_Map);

    // Loads the TMX file at path (what is read and refused: above). A map the
    // record held is released first. Returns 0 and logs "*KOR_Map.LoadTMX:
    // Loaded map '<path>': WxH cells of WxH pixels, N layers, N tilesets", or
    // 1 with ERROR lines ("*KOR_Map.LoadTMX: ERROR <file>:<line>: <what>"),
    // the record then empty. Warning lines name what loads but is not drawn.
    int LoadTMX(const char* path);
    int LoadTMX(const std::string& path) { return LoadTMX(path.c_str()); }

    // The same for a TMX file's bytes in memory (for fuzzing and for maps
    // packed into a game); files it names are looked up under dir ("" or
    // null: the working directory), and name is what the log lines call it.
    int LoadTMXMemory(const char* data, size_t size, const char* dir, const char* name);

    // Loads the TMX file at path as LoadTMX does, except that a tileset, a
    // layer or an object that is refused is left out (its ERROR line
    // written as LoadTMX writes it) and the load goes on with the rest, so
    // that every problem of the file is listed (kor-sprite map check):
    // only what the load cannot go on past (the XML, the <map> element's
    // own attributes, the limits of layers and objects) ends it. The tile
    // ids of a refused tileset are not named again. Returns the number of
    // problems (ERROR lines; a line naming how many more tile ids there are
    // counts as many); 0: the map is loaded as LoadTMX loads it; else the
    // record is left empty.
    long CheckTMX(const char* path);

    // Releases every image and empties the record; safe to repeat.
    void free();

    // The index in `layers` of the first layer named name, or -1 (no line
    // is written: the calls below that take a layer's name say when it
    // names no layer).
    int findLayer(const char* name) const;

    // Every call that takes a layer takes it by index into `layers` or by
    // its name (the first layer of that name). A name that names no layer
    // (or none given) gets one Warning line, the first time it is asked
    // for ("*KOR_Map.gidAt: Warning no layer is named 'grund'"), and the
    // call answers nothing (0, null, false, no objects, nothing drawn):
    // a name never stands for every layer. An index of -1 means every
    // layer only where a call says so (solidAt, findObject, findObjects).

    // The gid (flip flags included) at world pixel (wx, wy) on layer, 0 when
    // there is none (also for an object layer or an index out of range).
    uint32_t gidAt(int layer, int wx, int wy) const;
    uint32_t gidAt(const char* layer, int wx, int wy) const;

    // Sets the tile at cell (cx, cy) of the map's grid on tile layer layer
    // to gid (flip flags included; 0: no tile), as if the file had it
    // there: the layer's opacity and tint (as loaded) apply, an animated
    // tile plays, gidAt and the collision see it, and the next draw shows
    // it (a composite of the static layers drops only the chunks its old
    // and new tile reach). A tile the map does not show yet is made as the
    // load makes it and counts against the same limits. Returns 0, or 1
    // with an ERROR line ("*KOR_Map.setGid: ERROR ...") and nothing changed
    // for a layer that is not a tile layer, a cell outside it (an infinite
    // map's layers keep the bounds of their chunks), a tile id beyond every
    // tileset or flagged hexagonal, or a limit of the map reached.
    int setGid(int layer, int cx, int cy, uint32_t gid);
    int setGid(const char* layer, int cx, int cy, uint32_t gid);

    // The tileset holding gid (flip flags ignored) and the tile's local id in
    // it, or null when no tileset holds it (gid 0 included).
    const KOR_MapTileset* tilesetOf(uint32_t gid, int* local_id) const;

    // What the tileset says of the tile at world pixel (wx, wy) on layer, or
    // null when there is no tile or the tileset says nothing of it.
    const KOR_MapTile* tileAt(int layer, int wx, int wy) const;
    const KOR_MapTile* tileAt(const char* layer, int wx, int wy) const;

    // Whether the w by h rectangle at world pixel (x, y) overlaps a tile on
    // layer (-1: every tile layer) whose property `property` reads as true
    // (KOR_MapProperties::flag). A rectangle of size 0 or less overlaps
    // nothing.
    bool solidAt(int layer, const char* property, int x, int y, int w, int h) const;
    bool solidAt(const char* layer, const char* property, int x, int y, int w, int h) const;
    // The same for a rectangle (video/video_rect.h). Collision shapes and
    // layers that decide over the ones below them: map_collide.h.
    bool solidAt(int layer, const char* property, const KOR_Rect& r) const;
    bool solidAt(const char* layer, const char* property, const KOR_Rect& r) const;

    // The first object of layer (-1: every object layer, in order) whose
    // name is name and whose type is type (null: any), or null.
    const KOR_MapObject* findObject(const char* name, const char* type, int layer = -1) const;
    const KOR_MapObject* findObject(const char* name, const char* type, const char* layer) const;

    // Every object, as findObject matches them, in order; an empty list,
    // with "*KOR_Map.findObjects: ERROR out of memory listing N objects",
    // when there is no memory for the list (no exception leaves it).
    std::vector<const KOR_MapObject*> findObjects(const char* name, const char* type, int layer = -1) const;
    std::vector<const KOR_MapObject*> findObjects(const char* name, const char* type, const char* layer) const;

    // Drawing (see map_draw.h).
    // Draws every visible layer, in order (tile layers, image layers and
    // object layers' tile objects), with world pixel (camera_x, camera_y)
    // at the target's top-left corner, clipped to the target's clip
    // rectangle; only the tiles in view are drawn. Into a target of the
    // display's format the bottom static layers come from their composite
    // (cache_budget, map_draw.h), with the pixels of their live draw.
    void draw(SDL_Surface* target, int camera_x, int camera_y);
    // The same into the view rectangle (x, y, w, h) of the target (clipped to
    // it and to the target): world pixel (camera_x, camera_y) lies at the
    // view's top-left corner.
    void drawView(SDL_Surface* target, const SDL_Rect& view, int camera_x, int camera_y);
    // One layer (by index) into the view, visible or not, with its
    // opacity, tint, offset and parallax: a tile layer's tiles, an image
    // layer's image, an object layer's tile objects; an index out of range
    // draws nothing.
    void drawLayer(SDL_Surface* target, const SDL_Rect& view, int layer, int camera_x, int camera_y);
    void drawLayer(SDL_Surface* target, const SDL_Rect& view, const char* layer, int camera_x, int camera_y);
    // One tile of the map's tilesets, for a game's own use (a tile object
    // it moves, an icon): gid with its flip flags, an animated tile at the
    // frame due at anim_time, with its image's top-left corner at (x, y) of
    // the target, clipped to the target's clip rectangle; gid 0 or one
    // beyond every tileset draws nothing. The tile is drawn as a layer of
    // opacity 1 without a tint shows it, from a copy made on its first
    // draw when no layer shows it so (the map's, released by free(), made
    // as setGid makes one and counted against the same limits); one that
    // cannot be made draws nothing, after one ERROR line
    // ("*KOR_Map.drawTile: ERROR ...").
    void drawTile(uint32_t gid, SDL_Surface* target, int x, int y);
    // The bytes the composite of the static layers holds now (at most
    // cache_budget).
    size_t cacheBytes() const;

private:
    // The index of the layer named name for the call named call, or -1
    // after the name's one Warning line.
    int layerNamed(const char* name, const char* call) const;
};

#endif
