// KOR_MapCollision (map_collide): tiles' collision shapes read from their
// tileset and asked in world pixels (flipped with their tiles), layers
// whose tiles decide over the ones below, the map's collision layers by
// convention or by name, and the move that slides a rectangle against
// them, against hand-checked answers: edges, corners, overlapping shapes,
// walls, one-pixel walls and gaps, high speeds, far moves.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_collide.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

class MapCollision : public MapTest {};

// The tiles of the collision tests (local id: what it says):
//  0 solid          1 solid false     2 another property only   3 the bottom half, a shape
//  4 solid, a triangle polygon (by its bounds: the whole tile)  5 shapes: a 4x4 rectangle at (2, 0), a 4x4
//    ellipse at (10, 10), a point and a rectangle of no width   6 solid false, with a shape (cleared)
//  7 a wall one pixel wide at x 7   8 two walls with a one-pixel gap at x 7   9 an 8x2 rectangle turned
//    by 90 degrees about (4, 4): its bounds (2, 4)-(4, 12)
const char* const kTiles =
    "  <tile id=\"0\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties></tile>\n"
    "  <tile id=\"1\"><properties><property name=\"solid\" type=\"bool\" value=\"false\"/></properties></tile>\n"
    "  <tile id=\"2\"><properties><property name=\"other\" value=\"x\"/></properties></tile>\n"
    "  <tile id=\"3\"><objectgroup draworder=\"index\"><object id=\"1\" x=\"0\" y=\"8\" width=\"16\" height=\"8\"/>"
    "</objectgroup></tile>\n"
    "  <tile id=\"4\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties><objectgroup>"
    "<object id=\"1\" x=\"0\" y=\"0\"><polygon points=\"0,16 16,0 16,16\"/></object></objectgroup></tile>\n"
    "  <tile id=\"5\"><objectgroup><object id=\"1\" name=\"box\" x=\"2\" y=\"0\" width=\"4\" height=\"4\"/>"
    "<object id=\"2\" x=\"10\" y=\"10\" width=\"4\" height=\"4\"><ellipse/></object>"
    "<object id=\"3\" x=\"8\" y=\"8\"><point/></object><object id=\"4\" x=\"1\" y=\"1\" width=\"0\" height=\"9\"/>"
    "</objectgroup></tile>\n"
    "  <tile id=\"6\"><properties><property name=\"solid\" type=\"bool\" value=\"false\"/></properties><objectgroup>"
    "<object id=\"1\" x=\"0\" y=\"0\" width=\"16\" height=\"16\"/></objectgroup></tile>\n"
    "  <tile id=\"7\"><objectgroup><object id=\"1\" x=\"7\" y=\"0\" width=\"1\" height=\"16\"/></objectgroup></tile>\n"
    "  <tile id=\"8\"><objectgroup><object id=\"1\" x=\"0\" y=\"0\" width=\"7\" height=\"16\"/>"
    "<object id=\"2\" x=\"8\" y=\"0\" width=\"8\" height=\"16\"/></objectgroup></tile>\n"
    "  <tile id=\"9\"><objectgroup><object id=\"1\" x=\"4\" y=\"4\" width=\"8\" height=\"2\" rotation=\"90\"/>"
    "</objectgroup></tile>\n";

// A map of w x h cells with the collision tileset and the given layers.
std::string collision_map(int w, int h, const std::string& layers)
{
    return map_head(w, h, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", kTiles) + layers + "</map>\n";
}

TEST_F(MapCollision, TileShapesAreReadInTheirTilesPixels)
{
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, collision_map(1, 1, layer(1, "l", 1, 1, {1})), &out), 0) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << "shapes are read: " << out;
    const KOR_MapTileset& ts = map.tilesets[0];
    ASSERT_EQ(ts.tile(5)->shapes.size(), 4u);
    const KOR_MapObject& box = ts.tile(5)->shapes[0];
    EXPECT_EQ(box.name, "box");
    EXPECT_EQ(box.kind, KOR_MAP_OBJECT_RECT);
    EXPECT_EQ(box.x, 2);
    EXPECT_EQ(box.width, 4);
    EXPECT_EQ(ts.tile(5)->shapes[1].kind, KOR_MAP_OBJECT_ELLIPSE);
    EXPECT_EQ(ts.tile(5)->shapes[2].kind, KOR_MAP_OBJECT_POINT);
    const KOR_MapObject& tri = ts.tile(4)->shapes[0];
    EXPECT_EQ(tri.kind, KOR_MAP_OBJECT_POLYGON);
    EXPECT_EQ(tri.x, 0);
    EXPECT_EQ(tri.y, 0);
    EXPECT_EQ(tri.width, 16);
    EXPECT_EQ(tri.height, 16);
    ASSERT_EQ(tri.points.size(), 3u);
    EXPECT_EQ(tri.points[1].x, 16);
    EXPECT_EQ(tri.points[1].y, 0);
    const KOR_MapObject& turned = ts.tile(9)->shapes[0];
    EXPECT_NEAR(turned.x, 2, 1e-9);
    EXPECT_NEAR(turned.y, 4, 1e-9);
    EXPECT_NEAR(turned.width, 2, 1e-9);
    EXPECT_NEAR(turned.height, 8, 1e-9);
    EXPECT_TRUE(ts.tile(0)->shapes.empty());
    map.free();
}

// One cell (0, 0) holding gid: which world rectangles are solid.
struct CellCase {
    uint32_t gid;
    std::vector<KOR_Rect> solid;  // what solidsAt lists for the whole cell
    const char* why;
};

TEST_F(MapCollision, ACellIsSolidByItsPropertyOrWhereItsShapesAre)
{
    const uint32_t H_ = KOR_MAP_FLIP_H, V_ = KOR_MAP_FLIP_V, D_ = KOR_MAP_FLIP_D;
    const CellCase cases[] = {
        {1, {{0, 0, 16, 16}}, "solid: the whole cell"},
        {2, {}, "solid false"},
        {3, {}, "another property only: nothing to say"},
        {4, {{0, 8, 16, 8}}, "a shape alone makes it solid where it is"},
        {4 | V_, {{0, 0, 16, 8}}, "flipped vertically: the top half"},
        {4 | D_, {{8, 0, 8, 16}}, "flipped diagonally: x and y swapped"},
        {5, {{0, 0, 16, 16}}, "a polygon by its bounds"},
        {6, {{2, 0, 4, 4}, {10, 10, 4, 4}}, "two shapes; a point and a shape of no width are nothing"},
        {6 | H_, {{10, 0, 4, 4}, {2, 10, 4, 4}}, "flipped horizontally"},
        {6 | H_ | V_, {{10, 12, 4, 4}, {2, 2, 4, 4}}, "flipped both ways"},
        {6 | D_, {{0, 2, 4, 4}, {10, 10, 4, 4}}, "flipped diagonally"},
        {7, {}, "false clears its shapes too"},
        {10, {{2, 4, 2, 8}}, "a turned rectangle by its bounds"},
    };
    for (const CellCase& c : cases) {
        KOR_Map map;
        ASSERT_EQ(load(map, collision_map(2, 2, layer(1, "l", 2, 2, {c.gid, 0, 0, 0}))), 0) << c.why;
        KOR_MapCollision walls;
        ASSERT_EQ(walls.init(map, "solid"), 0);
        std::vector<KOR_MapSolid> got = walls.solidsAt(KOR_Rect(-5, -5, 40, 40));
        ASSERT_EQ(got.size(), c.solid.size()) << c.why;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].rect, c.solid[i]) << c.why << " #" << i << ": " << got[i].rect.x << "," << got[i].rect.y
                                               << " " << got[i].rect.w << "x" << got[i].rect.h;
            EXPECT_EQ(got[i].gid, c.gid);
            EXPECT_EQ(got[i].layer, 0);
            EXPECT_EQ(got[i].cell_x, 0);
            EXPECT_EQ(got[i].cell_y, 0);
            ASSERT_NE(got[i].tile, nullptr);
            EXPECT_EQ(got[i].shape == nullptr, c.gid == 1) << c.why;
        }
        EXPECT_EQ(walls.solidAt(KOR_Rect(-5, -5, 40, 40)), !c.solid.empty()) << c.why;
        map.free();
    }
}

TEST_F(MapCollision, ShapesLieOnTheTileAsTheMapDrawsIt)
{
    // A 48 x 32 tile of a collection with a shape over its top 10 rows, in
    // cell (1, 2) of a layer offset by (5, -3): drawn at its cell's
    // bottom-left corner, its image's top-left corner lies at (21, 13), the
    // shape at (21, 13)-(45, 23); flipped vertically, at (21, 35)-(45, 45).
    std::string coll = " <tileset firstgid=\"20\" name=\"tall\" tilewidth=\"48\" tileheight=\"32\">\n"
                       "  <tile id=\"0\"><image source=\"big.png\"/><objectgroup><object id=\"1\" x=\"0\" y=\"0\" "
                       "width=\"24\" height=\"10\"/></objectgroup></tile>\n </tileset>\n";
    for (uint32_t flip : {0u, KOR_MAP_FLIP_V}) {
        std::vector<uint32_t> g(12, 0);
        g[2 * 4 + 1] = 20 | flip;
        KOR_Map map;
        std::string out;
        ASSERT_EQ(load(map, map_head(4, 3, T, T) + coll + layer(1, "l", 4, 3, g, "csv", "", " offsetx=\"5\" offsety=\"-3\"") +
                                "</map>\n", &out), 0) << out;
        KOR_MapCollision walls;
        walls.init(map, "solid");
        std::vector<KOR_MapSolid> got = walls.solidsAt(KOR_Rect(-100, -100, 300, 300));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rect, flip ? KOR_Rect(21, 35, 24, 10) : KOR_Rect(21, 13, 24, 10));
        EXPECT_EQ(got[0].cell_x, 1);
        EXPECT_EQ(got[0].cell_y, 2);
        // Found from a rectangle that touches only the shape, above its cell.
        EXPECT_EQ(walls.solidAt(KOR_Rect(44, flip ? 44 : 13, 1, 1)), true);
        EXPECT_EQ(walls.solidAt(KOR_Rect(45, flip ? 44 : 13, 1, 1)), false);
        map.free();
    }
}

TEST_F(MapCollision, RectanglesAtEdgesAndCorners)
{
    // Tile 5 (the 4x4 box at (2, 0) and the ellipse's bounds at (10, 10))
    // in cell (1, 1): world (18, 16)-(22, 20) and (26, 26)-(30, 30).
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(3, 3, layer(1, "l", 3, 3, {0, 0, 0, 0, 6, 0, 0, 0, 1}))), 0);
    KOR_MapCollision walls;
    walls.init(map, "solid");
    struct Case {
        KOR_Rect r;
        bool solid;
        const char* why;
    } cases[] = {
        {{18, 16, 4, 4}, true, "the box itself"},
        {{14, 12, 4, 4}, false, "touching its top-left corner"},
        {{15, 13, 4, 4}, true, "one pixel over it"},
        {{22, 16, 4, 4}, false, "touching its right edge"},
        {{21, 19, 1, 1}, true, "its bottom-right pixel"},
        {{22, 20, 4, 6}, false, "between the two shapes"},
        {{30, 30, 2, 2}, false, "past the ellipse's corner"},
        {{29, 29, 2, 2}, true, "its bottom-right pixel"},
        {{16, 16, 2, 16}, false, "the column left of the box"},
        {{32, 32, 16, 16}, true, "the solid tile of cell (2, 2)"},
        {{31, 31, 1, 1}, false, "the pixel before it"},
        {{18, 16, 0, 4}, false, "an empty rectangle"},
        {{18, 16, 4, -3}, false, "a negative height"},
    };
    for (const Case& c : cases) EXPECT_EQ(walls.solidAt(c.r), c.solid) << c.why;
    EXPECT_TRUE(walls.solidAt(18, 16));
    EXPECT_FALSE(walls.solidAt(17, 16));
    EXPECT_EQ(walls.solidsAt(KOR_Rect(0, 0, 48, 48)).size(), 3u);
    map.free();
}

TEST_F(MapCollision, AnUpperLayersTileDecidesOverTheOnesBelow)
{
    // Water (solid) everywhere below; above it a bridge (solid false), a
    // flower (nothing to say), a half wall (shapes), nothing; a third layer
    // above the bridge with a wall.
    const std::vector<uint32_t> water = {1, 1, 1, 1, 1};
    const std::vector<uint32_t> over = {2, 3, 4, 0, 2};
    const std::vector<uint32_t> top = {0, 0, 0, 0, 1};
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(5, 1, layer(1, "water", 5, 1, water) + layer(2, "over", 5, 1, over) +
                                                layer(3, "top", 5, 1, top))), 0);
    KOR_MapCollision walls;
    ASSERT_EQ(walls.init(map, "solid"), 0);
    EXPECT_EQ(walls.layers, (std::vector<int>{0, 1, 2}));
    struct Case {
        int cell;
        bool top_half, bottom_half;
        const char* why;
    } cases[] = {
        {0, false, false, "a bridge over water: walkable"},
        {1, true, true, "a flower over water: the water decides"},
        {2, false, true, "a half wall over water: the wall's shape decides"},
        {3, true, true, "nothing over water: water"},
        {4, true, true, "a wall over a bridge over water: the wall"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(walls.solidAt(KOR_Rect(c.cell * 16, 0, 16, 8)), c.top_half) << c.why;
        EXPECT_EQ(walls.solidAt(KOR_Rect(c.cell * 16, 8, 16, 8)), c.bottom_half) << c.why;
    }
    std::vector<KOR_MapSolid> at4 = walls.solidsAt(KOR_Rect(64, 0, 16, 16));
    ASSERT_EQ(at4.size(), 1u);
    EXPECT_EQ(at4[0].layer, 2) << "the deciding layer's tile";
    // The map's old call reads every layer on its own: the bridge does not clear the water.
    EXPECT_TRUE(map.solidAt(-1, "solid", 0, 0, 16, 16));
    // Whole cells only: the half wall's shapes do not count, and it says nothing then.
    walls.shapes = false;
    EXPECT_TRUE(walls.solidAt(KOR_Rect(32, 0, 16, 8)));
    map.free();
}

TEST_F(MapCollision, TheMapsCollisionLayersByConventionOrByName)
{
    const std::string wall = layer(1, "walls", 2, 1, {1, 0});
    const std::string deco = layer(2, "deco", 2, 1, {0, 1});
    auto with = [](std::string l, const std::string& value) {
        return l.replace(l.find('>'), 1,
                         "><properties><property name=\"collision\" type=\"bool\" value=\"" + value + "\"/></properties>");
    };
    struct Case {
        std::string layers;
        std::vector<int> want;
        const char* why;
    } cases[] = {
        {wall + deco, {0, 1}, "no layer says: every tile layer"},
        {with(wall, "true") + deco, {0}, "the layer marked"},
        {wall + with(deco, "false"), {0}, "every layer but the one marked false"},
        {with(wall, "false") + with(deco, "false"), {}, "none"},
    };
    for (const Case& c : cases) {
        KOR_Map map;
        ASSERT_EQ(load(map, collision_map(2, 1, c.layers + " <objectgroup id=\"7\" name=\"o\"/>\n")), 0) << c.why;
        KOR_MapCollision walls;
        EXPECT_EQ(walls.init(map, "solid"), c.want.empty() ? 1 : 0) << c.why;
        EXPECT_EQ(walls.layers, c.want) << c.why;
        EXPECT_EQ(walls.solidAt(KOR_Rect(16, 0, 16, 16)), std::find(c.want.begin(), c.want.end(), 1) != c.want.end())
            << c.why;
        map.free();
    }
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(2, 1, wall + deco + " <objectgroup id=\"7\" name=\"o\"/>\n")), 0);
    KOR_MapCollision named;
    kor_test::StdoutCapture log;
    EXPECT_EQ(named.init(map, "solid", {"deco", "walls"}), 0);
    EXPECT_EQ(named.layers, (std::vector<int>{0, 1})) << "in the map's order";
    EXPECT_EQ(named.init(map, "solid", {"deco"}), 0);
    EXPECT_FALSE(named.solidAt(KOR_Rect(0, 0, 16, 16)));
    EXPECT_TRUE(named.solidAt(KOR_Rect(16, 0, 16, 16)));
    // A misspelt name, or one of an object layer: nothing at all is answered.
    EXPECT_EQ(named.init(map, "solid", {"walls", "dceo"}), 1);
    EXPECT_TRUE(named.layers.empty());
    EXPECT_FALSE(named.solidAt(KOR_Rect(0, 0, 32, 16)));
    EXPECT_EQ(named.move(KOR_Rect(-20, 0, 4, 4), 100, 0).rect.x, 80) << "nothing stops it";
    EXPECT_EQ(named.init(map, "solid", {"o"}), 1);
    EXPECT_EQ(log.finish(), "*KOR_MapCollision.init: Warning no tile layer is named 'dceo'\n"
                            "*KOR_MapCollision.init: Warning no tile layer is named 'o'\n");
    // Another property name.
    KOR_MapCollision other;
    other.init(map, "other");
    EXPECT_FALSE(other.solidAt(KOR_Rect(0, 0, 32, 16))) << "\"x\" reads as neither true nor false";
    KOR_MapCollision none;
    EXPECT_FALSE(none.solidAt(KOR_Rect(0, 0, 32, 16))) << "a collision without a map";
    map.free();
}

// ---------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------

// A room of 10 x 6 cells: walls round it, a pillar at cell (4, 2), a
// one-pixel wall (tile 7, at x 7 of its cell) in cell (2, 3), a gap (tile
// 8) in cell (6, 3), and two blocks meeting at a corner: cells (7, 1) and
// (8, 2).
std::vector<uint32_t> room()
{
    std::vector<uint32_t> g(60, 0);
    for (int x = 0; x < 10; x++) g[x] = g[50 + x] = 1;
    for (int y = 0; y < 6; y++) g[y * 10] = g[y * 10 + 9] = 1;
    g[2 * 10 + 4] = 1;
    g[3 * 10 + 2] = 8;
    g[3 * 10 + 6] = 9;
    g[1 * 10 + 7] = 1;
    g[2 * 10 + 8] = 1;
    return g;
}

struct MoveCase {
    KOR_Rect from;
    int dx, dy;
    KOR_Rect to;
    bool hit_x, hit_y;
    const char* why;
};

// Each move's end against the room, and the rules every move keeps.
void expect_moves(const KOR_MapCollision& walls, const std::vector<MoveCase>& cases)
{
    for (const MoveCase& c : cases) {
        KOR_MapMove m = walls.move(c.from, c.dx, c.dy);
        EXPECT_EQ(m.rect, c.to) << c.why << ": at " << m.rect.x << "," << m.rect.y;
        EXPECT_EQ(m.hit_x, c.hit_x) << c.why;
        EXPECT_EQ(m.hit_y, c.hit_y) << c.why;
        EXPECT_EQ(m.moved_x, m.rect.x - c.from.x) << c.why;
        EXPECT_EQ(m.moved_y, m.rect.y - c.from.y) << c.why;
        if (!walls.solidAt(c.from)) {
            EXPECT_FALSE(walls.solidAt(m.rect)) << c.why << ": it never ends inside a solid";
        }
        // What stopped it lies against where it stopped, on the side it was going.
        if (m.hit_x) {
            EXPECT_TRUE(c.dx > 0 ? m.solid_x.rect.x == m.rect.right() : m.solid_x.rect.right() == m.rect.x) << c.why;
        }
        if (m.hit_y) {
            EXPECT_TRUE(c.dy > 0 ? m.solid_y.rect.y == m.rect.bottom() : m.solid_y.rect.bottom() == m.rect.y) << c.why;
        }
    }
}

TEST_F(MapCollision, MovesStopAtWallsAndSlideAlongThem)
{
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(10, 6, layer(1, "room", 10, 6, room()))), 0);
    KOR_MapCollision walls;
    walls.init(map, "solid");
    expect_moves(walls, {
        {{20, 20, 8, 8}, 0, 0, {20, 20, 8, 8}, false, false, "no move"},
        {{20, 20, 8, 8}, -100, 0, {16, 20, 8, 8}, true, false, "into the left wall"},
        {{20, 20, 8, 8}, 0, -100, {20, 16, 8, 8}, false, true, "into the top wall"},
        {{20, 20, 8, 8}, -100, -3, {16, 17, 8, 8}, true, false, "into the wall, sliding on along y"},
        {{20, 20, 8, 8}, -3, -100, {17, 16, 8, 8}, false, true, "into the ceiling, sliding on along x"},
        {{20, 20, 8, 8}, 0, 1000, {20, 72, 8, 8}, false, true, "down onto the floor at y 80"},
        {{66, 60, 8, 8}, 0, -1000, {66, 48, 8, 8}, false, true, "up into the pillar's bottom"},
        {{20, 20, 8, 8}, 1000000, 1000000, {136, 72, 8, 8}, true, true,
         "fast, diagonally: onto the floor, then along it to the right wall"},
        {{20, 30, 8, 8}, 7, 9, {27, 39, 8, 8}, false, false, "a free diagonal move"},
    });
    map.free();
}

TEST_F(MapCollision, NothingIsPassedThroughAtAnySpeed)
{
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(10, 6, layer(1, "room", 10, 6, room()))), 0);
    KOR_MapCollision walls;
    walls.init(map, "solid");
    expect_moves(walls, {
        {{20, 50, 4, 4}, 100, 0, {35, 50, 4, 4}, true, false, "the one-pixel wall at x 39"},
        {{20, 50, 4, 4}, 1000000, 0, {35, 50, 4, 4}, true, false, "the same, fast"},
        {{20, 20, 8, 8}, 1000000, 0, {104, 20, 8, 8}, true, false, "fast: the block at x 112"},
        {{20, 20, 8, 8}, 2147483647, 0, {104, 20, 8, 8}, true, false, "as fast as an int goes"},
        {{20, 20, 8, 8}, -2147483647 - 1, 0, {16, 20, 8, 8}, true, false, "and the other way"},
        {{103, 70, 1, 4}, 0, -1000, {103, 16, 1, 4}, false, true, "a one-pixel column up through the one-pixel gap"},
        {{103, 70, 2, 4}, 0, -1000, {103, 64, 2, 4}, false, true, "two pixels wide: stopped under the gap"},
        {{127, 32, 1, 1}, 5, -5, {127, 32, 1, 1}, true, true, "diagonally between two blocks meeting at a corner"},
        {{126, 33, 1, 1}, 1, -1, {127, 32, 1, 1}, false, false, "up to that corner"},
        {{70, 40, 2, 2}, 20, 0, {90, 40, 2, 2}, false, false, "out of the pillar it started inside"},
        {{70, 34, 2, 2}, 0, -30, {70, 16, 2, 2}, false, true, "out of it and into the ceiling"},
        {{-1000000000, 20, 8, 8}, 2000000000, 0, {-8, 20, 8, 8}, true, false, "from far outside into the outer wall"},
        {{20, -2000000000, 8, 8}, 0, 2147483647, {20, -8, 8, 8}, false, true, "from far above onto the top wall"},
        {{-1000000000, -1000000000, 8, 8}, 1000000000, 1000000000, {0, -8, 8, 8}, false, true,
         "diagonally from far outside onto the corner, sliding along the top"},
        {{200, 200, 8, 8}, 2000000000, -2000000000, {2000000200, -1999999800, 8, 8}, false, false,
         "far outside, away from the map: straight to the end"},
    });
    // A far move is answered at once, whatever its length (in a child with a time limit).
    kor_test::Limited r = kor_test::run_limited([&] {
        for (int i = 0; i < 200; i++) {
            walls.move(KOR_Rect(-2000000000, -1999999000 + i, 8, 8), 2147483647, 2000000000);
            walls.move(KOR_Rect(2000000000, 30, 8, 8), -2147483647, 0);
        }
        return 0;
    }, 20);
    EXPECT_EQ(r.signal, 0) << "far moves did not end in time";
    EXPECT_EQ(r.status, 0);
    map.free();
}

TEST_F(MapCollision, MovesCollideWithShapesAndLayers)
{
    // Water (solid) with a bridge (solid false) over cells 2 to 5 and half
    // walls (tile 3's bottom half) at cell 7 on the layer above.
    std::vector<uint32_t> water(10, 1), over(10, 0);
    for (int i = 2; i <= 5; i++) over[i] = 2;
    over[7] = 4;
    KOR_Map map;
    ASSERT_EQ(load(map, collision_map(10, 1, layer(1, "water", 10, 1, water) + layer(2, "over", 10, 1, over))), 0);
    KOR_MapCollision walls;
    walls.init(map, "solid");
    expect_moves(walls, {
        {{40, 4, 8, 8}, 100, 0, {88, 4, 8, 8}, true, false, "along the bridge to its end (x 96)"},
        {{40, 4, 8, 8}, -100, 0, {32, 4, 8, 8}, true, false, "and back to its start (x 32)"},
        {{40, 4, 8, 8}, 0, 100, {40, 104, 8, 8}, false, false, "off it, below the map: nothing there"},
        {{114, 0, 4, 4}, 0, 10, {114, 4, 4, 4}, false, true, "onto the half wall's top over the water"},
        {{114, 0, 4, 4}, 0, -10, {114, -10, 4, 4}, false, false, "and up out of the map"},
    });
    map.free();
}

}  // namespace
