#ifndef KOR_MAP_COLLIDE_H
#define KOR_MAP_COLLIDE_H

// Collision that a level designer paints in Tiled, asked of a loaded map
// (map_tmx.h): which rectangles of the world are solid, and a move that
// slides a rectangle against them and says what stopped it.
//
//   KOR_MapCollision walls;
//   walls.init(level, "solid");          // the map's collision layers (below)
//   KOR_Rect hero(x, y, 12, 20);
//   KOR_MapMove m = walls.move(hero, dx, dy);
//   hero = m.rect;                       // where it stopped
//   if (m.hit_y && dy > 0) on_ground = true;
//   if (walls.solidAt(hero.move(0, 1))) ...   // standing on something
//
// The conventions, as Tiled users commonly paint collision:
// - A tile is solid by a bool custom property of its tile in the tileset,
//   named by the game (init's property: "solid", "collides", ...): true
//   solid, false not. Tiles whose tileset says nothing of the property have
//   nothing to say.
// - Tiles may carry collision shapes, drawn in Tiled's tile collision
//   editor (KOR_MapTile::shapes). A tile with shapes is solid where its
//   shapes are, not in its whole cell: when its property is true, and also
//   when it has no such property (shapes alone make a tile solid). A
//   property of false clears the tile, shapes and all. Rectangles are
//   solid as they are; ellipses and polygons by their bounds (their
//   rectangle; turned shapes by the bounds of the turned shape); shapes
//   without area (points, lines along one axis, sizes of 0) by nothing.
//   Edges are rounded to the nearest whole pixel. Flipped tiles' shapes are
//   flipped with them. Shapes are placed on the tile's image as the map
//   draws it (its cell's bottom-left corner, the tileset's tile offset).
// - Several layers: an upper layer's tile decides over the layers below
//   it. For each cell the topmost collision layer whose tile has something
//   to say (its property, true or false, or shapes) decides: a bridge tile
//   whose "solid" is false over water tiles whose "solid" is true makes the
//   cell walkable; a tile with nothing to say (a flower) leaves it to the
//   layers below.
// - The collision layers: the tile layers whose bool layer property
//   "collision" (KOR_MAP_COLLISION_LAYER) is true; when no layer says so,
//   every tile layer except those whose "collision" is false. Or the
//   game names them (init with names; a name that names no tile layer:
//   a Warning line, and the collision answers nothing).
// - Animated tiles collide as their tile's own record says, whatever frame
//   they show. Parallax factors and tints play no part: collision is in
//   world pixels (layer offsets included).
//
// A collision keeps a pointer to its map and the layers' indexes: make it
// again after the map is loaded again. It allocates nothing to answer
// solidAt; solidsAt and move make their lists.

#include <cstdint>
#include <string>
#include <vector>

#include "map/map_tmx.h"
#include "video/video_rect.h"

// The layer property that makes a tile layer a collision layer.
#define KOR_MAP_COLLISION_LAYER "collision"

// A solid part of a map, in world pixels: a tile's whole cell, or one of its
// collision shapes.
struct KOR_MapSolid {
    KOR_Rect rect;                      // the solid rectangle
    int layer = -1;                     // the layer of its tile (index in the map's layers); -1: none
    int cell_x = 0, cell_y = 0;         // its cell in the map's grid
    uint32_t gid = 0;                   // its tile, flip flags included
    const KOR_MapTile* tile = NULL;     // what the tileset says of the tile
    const KOR_MapObject* shape = NULL;  // the collision shape, or null: the whole cell
};

// Where a move stopped and what stopped it.
struct KOR_MapMove {
    KOR_Rect rect;                      // the rectangle where it stopped
    int moved_x = 0, moved_y = 0;       // how far it went each way
    bool hit_x = false, hit_y = false;  // whether a solid stopped it along x, along y
    KOR_MapSolid solid_x, solid_y;      // the solid that did (the first met)
};

class KOR_MapCollision {
public:
    const KOR_Map* map = NULL;        // what is asked; null: nothing is solid
    std::vector<int> layers;          // the collision layers, in the map's order (a later one decides first)
    std::string property = "solid";   // the tile property: true solid, false not
    bool shapes = true;               // tiles' collision shapes count (false: whole cells only)

    // The map's own collision layers (the conventions above), with the tile
    // property property. Returns 0, or 1 when the map has no tile layer to
    // collide with (or property is null).
    int init(const KOR_Map& map, const char* property = "solid");

    // The tile layers named names instead (in the map's order whatever the
    // order of the names). A name that names no tile layer gets a Warning
    // line ("*KOR_MapCollision.init: Warning no tile layer is named
    // 'wals'"), and the collision then has no layers and answers nothing;
    // returns 1 then, else 0.
    int init(const KOR_Map& map, const char* property, const std::vector<std::string>& names);

    // Whether the rectangle overlaps anything solid (an empty one: nothing).
    bool solidAt(const KOR_Rect& r) const;
    // Whether the world pixel (x, y) is solid.
    bool solidAt(int x, int y) const;

    // Every solid part the rectangle overlaps, layer by layer (in the
    // collision's order) and cell by cell, row by row.
    std::vector<KOR_MapSolid> solidsAt(const KOR_Rect& r) const;

    // Moves r by (dx, dy) a pixel at a time along the straight line, the
    // larger way first at each pixel, against what is solid: a step into a
    // solid stops the motion that way (hit_x or hit_y, and the solid), the
    // other way goes on (sliding along a wall). Nothing is passed through
    // however large the move (a one-pixel wall stops it, a one-pixel gap
    // lets a one-pixel rectangle through, two solids meeting at a corner
    // stop a diagonal move between them), and the time taken grows with
    // the part of the move that lies near solid tiles, not with its
    // length. A rectangle that starts inside a solid may move out of it,
    // never into another. An empty rectangle, or a collision without a map
    // or layers, moves freely.
    KOR_MapMove move(const KOR_Rect& r, int dx, int dy) const;

private:
    int reach = 0;  // how far a solid shape may lie past its cell, pixels
    void measure();
    template <class Visit> bool visit(const KOR_Rect& area, Visit&& found) const;
};

#endif
