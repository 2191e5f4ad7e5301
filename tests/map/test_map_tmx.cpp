// KOR_Map (map_tmx and the load behind it): what a load reads
// (properties, objects, tiles and their properties), the questions a game
// asks (tile at a world position, solid rectangles, objects by name and
// type), the Warning lines for what loads but is not drawn, and hostile map
// files, each in a time-limited child whose memory growth is measured. The
// draws are map_draw's (test_map_draw.cpp).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "video/video_sprites.h"

using namespace map_fixture;
using kor_test::Limited;
using kor_test::run_limited;
using kor_test::TempDir;

namespace {

// Empty on purpose: it gives the tests here a suite name of their own and serves as the base that
// MapHostile extends with a parameter. It adds no state, so whatever a test shares comes from the
// fixture beneath it.
class Map : public MapTest {};

// Loads the map file at path in a child process of a minute at most, and
// frees it: the status of the load.
Limited load_in_child(const std::string& path)
{
    // The KOR_Map lives and dies inside the child, so the caller learns only what Limited carries
    // back: the load's status as the child's status, the text it printed, the signal that ended it
    // and the memory it grew by.
    return run_limited([&] {
        KOR_Map map;
        int status = map.LoadTMX(path.c_str());
        map.free();
        return status;
    }, 60);
}

// ---------------------------------------------------------------------------
// What a load reads
// ---------------------------------------------------------------------------

const char* const kQueryMap =
    "<?xml version=\"1.0\"?>\n"
    "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"4\" height=\"3\" "
    "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" backgroundcolor=\"#102030\">\n"
    " <properties>\n"
    "  <property name=\"title\" value=\"Cave\"/>\n"
    "  <property name=\"gravity\" type=\"float\" value=\"9.5\"/>\n"
    "  <property name=\"lives\" type=\"int\" value=\"3\"/>\n"
    "  <property name=\"dark\" type=\"bool\" value=\"true\"/>\n"
    "  <property name=\"story\">line one\nline two</property>\n"
    " </properties>\n"
    " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"12\" columns=\"4\">\n"
    "  <image source=\"tiles.png\" width=\"64\" height=\"48\"/>\n"
    "  <tile id=\"1\" type=\"wall\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties></tile>\n"
    "  <tile id=\"2\"><properties><property name=\"solid\" type=\"bool\" value=\"false\"/>"
    "<property name=\"damage\" type=\"int\" value=\"5\"/></properties></tile>\n"
    " </tileset>\n"
    " <layer id=\"1\" name=\"ground\" width=\"4\" height=\"3\">\n"
    "  <properties><property name=\"z\" type=\"int\" value=\"-1\"/></properties>\n"
    "  <data encoding=\"csv\">\n1,2,3,1,\n0,0,3,0,\n2,2147483650,0,0\n</data>\n"
    " </layer>\n"
    " <objectgroup id=\"2\" name=\"things\" offsetx=\"0\" offsety=\"0\">\n"
    "  <object id=\"1\" name=\"start\" type=\"spawn\" x=\"20\" y=\"30\"/>\n"
    "  <object id=\"2\" name=\"goal\" type=\"exit\" x=\"40.5\" y=\"8\" width=\"16\" height=\"24\">\n"
    "   <properties><property name=\"next\" value=\"two.tmx\"/></properties>\n"
    "  </object>\n"
    "  <object id=\"3\" name=\"p\" type=\"spawn\" x=\"50\" y=\"10\"><point/></object>\n"
    "  <object id=\"4\" name=\"lake\" x=\"10\" y=\"10\"><polygon points=\"0,0 20,-5 30,10 -4,8\"/></object>\n"
    "  <object id=\"5\" name=\"coin\" gid=\"3\" x=\"16\" y=\"48\" width=\"16\" height=\"16\"/>\n"
    "  <object id=\"6\" name=\"ring\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"><ellipse/></object>\n"
    " </objectgroup>\n"
    "</map>\n";

// One map text exercises the whole query interface. Its grid is 4 x 3 cells of 16 pixels: row 0 is
// 1,2,3,1, row 1 is 0,0,3,0 and row 2 is 2, flipped 2, 0,0. The expected values below follow from
// that grid, so a change to kQueryMap has to be carried through here and in the solidAt test,
// which loads the same text.
TEST_F(Map, LoadReadsPropertiesObjectsAndTiles)
{
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, kQueryMap, &out), 0) << out;
    // The whole output is compared, so a single stray Warning for this map would fail here. The
    // object group counts as a layer, which is why the line says 2.
    EXPECT_EQ(out, "*KOR_Map.LoadTMX: Loaded map '" + dir.file("m.tmx") +
                       "': 4x3 cells of 16x16 pixels, 2 layers, 1 tilesets\n");
    // The file gives six hex digits and no alpha; the load fills in FF, fully opaque.
    EXPECT_EQ(map.background, 0xFF102030u);
    EXPECT_STREQ(map.properties.string("title", ""), "Cave");
    EXPECT_DOUBLE_EQ(map.properties.number("gravity", 0), 9.5);
    EXPECT_EQ(map.properties.integer("lives", 0), 3);
    EXPECT_TRUE(map.properties.flag("dark", false));
    EXPECT_STREQ(map.properties.string("story", ""), "line one\nline two");
    // Each getter returns the caller's fallback both when the name is absent and when the value
    // has another type. The fallback -7 occurs nowhere in the map, so getting it back proves that
    // nothing was converted.
    EXPECT_EQ(map.properties.integer("title", -7), -7) << "a string is not an int";
    EXPECT_STREQ(map.properties.string("absent", "none"), "none");

    // An ASSERT, because the lines after it index layers directly and would read past the end if
    // the load had made fewer.
    ASSERT_EQ(map.layers.size(), 2u);
    EXPECT_EQ(map.findLayer("ground"), 0);
    EXPECT_EQ(map.findLayer("things"), 1);
    EXPECT_EQ(map.findLayer("nothing"), -1);
    EXPECT_EQ(map.layers[0].properties.integer("z", 0), -1);

    // Tiles at world positions, flip flags kept.
    EXPECT_EQ(map.gidAt(0, 0, 0), 1u);
    // World pixels are divided by the cell size: 31 / 16 is column 1 and 15 / 16 is row 0, the
    // last pixel of that cell in both directions.
    EXPECT_EQ(map.gidAt(0, 31, 15), 2u);
    // Pixel (16, 47) is column 1, row 2. The value there is 2 with the top bit set, 2147483648 +
    // 2, and gidAt hands it back whole, so callers must expect flag bits in the result.
    EXPECT_EQ(map.gidAt(0, 16, 47), 2147483650u) << "gid 2 flipped horizontally";
    EXPECT_EQ(map.gidAt(0, 0, 16), 0u);
    // Division that truncates toward zero would turn -1 into column 0 and answer 1. Positions left
    // of the map have to read as empty instead.
    EXPECT_EQ(map.gidAt(0, -1, 0), 0u);
    // 64 is 4 columns of 16, the first pixel past the right edge.
    EXPECT_EQ(map.gidAt(0, 64, 0), 0u);
    EXPECT_EQ(map.gidAt(1, 0, 0), 0u) << "an object layer has no tiles";
    EXPECT_EQ(map.gidAt(7, 0, 0), 0u);
    const KOR_MapTile* wall = map.tileAt(0, 16, 0);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->type, "wall");
    // Pointers are compared, not contents: tileAt drops the flip bits before it looks up the
    // record, so every orientation of a tile shares one KOR_MapTile.
    EXPECT_EQ(map.tileAt(0, 17, 40), wall) << "the same tile, flipped";
    const KOR_MapTile* hot = map.tileAt(0, 32, 0);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->properties.integer("damage", 0), 5);
    // Cell (0, 0) holds gid 1, a real tile, yet the tileset has no <tile> element for id 0. A null
    // result therefore does not mean that the cell is empty; gidAt tells the two apart.
    EXPECT_EQ(map.tileAt(0, 0, 0), nullptr) << "tile 0 has no record";
    int id = -1;
    // With the flip bit removed the gid is 2, and 2 minus firstgid 1 gives the local id 1.
    // Starting from -1 shows that the call wrote it.
    const KOR_MapTileset* ts = map.tilesetOf(2147483650u, &id);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->name, "tiles");
    EXPECT_EQ(id, 1);
    // The tileset holds 12 tiles from firstgid 1, so it owns gids 1 to 12 and 13 is the first that
    // belongs to none.
    EXPECT_EQ(map.tilesetOf(13, &id), nullptr);
    EXPECT_EQ(map.tilesetOf(0, &id), nullptr);

    // Objects by name and type.
    const KOR_MapObject* start = map.findObject("start", NULL);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->type, "spawn");
    EXPECT_EQ(start->x, 20);
    EXPECT_EQ(start->y, 30);
    // A NULL name or type matches anything, so either argument can be left out. When both are
    // given both must match, which the search for "start" with type "exit" shows further down.
    const KOR_MapObject* goal = map.findObject(NULL, "exit");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->name, "goal");
    EXPECT_DOUBLE_EQ(goal->x, 40.5);
    EXPECT_EQ(goal->height, 24);
    EXPECT_STREQ(goal->properties.string("next", ""), "two.tmx");
    std::vector<const KOR_MapObject*> spawns = map.findObjects(NULL, "spawn");
    // Matches come in file order, start and then p, so index 1 below is the object with the
    // <point/> child.
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[1]->kind, KOR_MAP_OBJECT_POINT);
    EXPECT_EQ(map.findObject("start", "exit"), nullptr);
    EXPECT_EQ(map.findObject("start", NULL, 0), nullptr) << "not on the tile layer";
    const KOR_MapObject* lake = map.findObject("lake", NULL);
    ASSERT_NE(lake, nullptr);
    EXPECT_EQ(lake->kind, KOR_MAP_OBJECT_POLYGON);
    // A polygon's box is worked out from its points, which are relative to the object's position
    // (10, 10). They run from -4 to 30 across and from -5 to 10 down, so x is 10 - 4 = 6, y is 10
    // - 5 = 5, the width is 34 and the height is 15.
    EXPECT_EQ(lake->x, 6);
    EXPECT_EQ(lake->y, 5);
    EXPECT_EQ(lake->width, 34);
    EXPECT_EQ(lake->height, 15);
    const KOR_MapObject* coin = map.findObject("coin", NULL);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->kind, KOR_MAP_OBJECT_TILE);
    EXPECT_EQ(coin->gid, 3u);
    EXPECT_EQ(map.findObject("ring", NULL)->kind, KOR_MAP_OBJECT_ELLIPSE);
    map.free();
    EXPECT_TRUE(map.layers.empty());
    // A second free finds an empty map and must do no harm.
    map.free();
}

// The rectangle covers pixels x to x + w - 1 and y to y + h - 1, so one that merely touches a
// solid tile does not overlap it. The cases come in pairs one pixel apart to pin that edge. A
// width of 117 from -100 ends at pixel 16, the first of the solid column, while 116 ends at 15,
// still in tile 0.
TEST_F(Map, SolidRectanglesOverlapOnlyTilesWhosePropertyIsTrue)
{
    KOR_Map map;
    ASSERT_EQ(load(map, kQueryMap), 0);
    struct Case {
        int x, y, w, h;
        bool solid;
        const char* why;
    } cases[] = {
        {0, 0, 16, 16, false, "gid 1 (tile 0) has no properties"},
        {16, 0, 16, 16, true, "gid 2 (tile 1) is solid"},
        {15, 0, 2, 2, true, "one pixel into the solid tile"},
        {0, 0, 16, 32, false, "tile 0 and an empty cell"},
        {0, 0, 16, 33, true, "one pixel into the flipped solid tile below them"},
        {32, 0, 16, 48, false, "tile 2 twice and an empty cell"},
        {48, 0, 16, 16, false, "gid 1 in the last column"},
        {16, 32, 16, 16, true, "gid 2 flipped is still solid"},
        {31, 0, 1, 1, true, "the last pixel of the solid tile"},
        {32, 0, 1, 1, false, "the first pixel after it"},
        {-100, -100, 117, 101, true, "reaching from outside the map"},
        {-100, -100, 116, 101, false, "reaching only tile 0"},
        {-100, -100, 50, 50, false, "wholly outside the map"},
        {16, 0, 0, 16, false, "an empty rectangle"},
        {16, 0, -5, 16, false, "a negative width"},
    };
    // Each case carries its reason, since the numbers alone in a failure message would not tell
    // which rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(map.solidAt(0, "solid", c.x, c.y, c.w, c.h), c.solid) << c.why;
    // Layer -1 asks all tile layers at once, while the index of an object layer answers false.
    EXPECT_TRUE(map.solidAt(-1, "solid", 16, 0, 1, 1)) << "every tile layer";
    EXPECT_FALSE(map.solidAt(1, "solid", 16, 0, 1, 1)) << "the object layer";
    // This rectangle covers all 64 x 48 pixels of the map, so the answer depends on the property
    // name alone and not on position.
    EXPECT_FALSE(map.solidAt(0, "other", 0, 0, 64, 48));
    EXPECT_TRUE(map.solidAt(0, "damage", 0, 0, 64, 48)) << "a non-zero int reads as true";
    map.free();
}

// ---------------------------------------------------------------------------
// Warnings for what loads but is not drawn
// ---------------------------------------------------------------------------

TEST_F(Map, WhatIsNotDrawnIsNamedInAWarning)
{
    // Tile 1 has a collision shape and tile 2 an empty group, so both forms pass through the load
    // and neither may bring out a Warning.
    std::string shapes = "<tile id=\"1\"><objectgroup><object id=\"1\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>"
                         "</objectgroup></tile><tile id=\"2\"><objectgroup/></tile>";
    // Features that are drawn and features that are not sit side by side in one map. The second
    // layer mixes them on a single element: its parallax factor must pass in silence while its
    // fractional offset is warned about.
    std::string text = map_head(W, H, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", shapes) +
                       layer(1, "tinted", W, H, gids(W, H, 1, 12, 1), "csv", "", " tintcolor=\"#ff0000\"") +
                       layer(2, "far", W, H, gids(W, H, 1, 12, 2), "csv", "", " parallaxx=\"0.5\" offsetx=\"2.5\"") +
                       " <imagelayer id=\"3\" name=\"sky\" repeatx=\"1\"><image source=\"tiles.png\"/></imagelayer>\n"
                       " <objectgroup id=\"4\" name=\"o\"><object id=\"1\" template=\"t.tx\" x=\"0\" y=\"0\"/></objectgroup>\n"
                       "</map>\n";
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, text, &out), 0) << out;
    std::string f = dir.file("m.tmx");
    // The number in brackets is the offset after rounding: 2.5 goes up to 3.
    for (const char* want : {"offsetx=2.5 of <layer> is drawn at whole pixels (3)", "object template 't.tx' is not read"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    EXPECT_NE(out.find("*KOR_Map.LoadTMX: Warning " + f + ":"), std::string::npos) << out;
    // Tint colours, parallax factors, repeated image layers and collision
    // shapes are read.
    for (const char* read : {"tint", "parallax", "repeat", "shapes"}) EXPECT_EQ(out.find(read), std::string::npos) << out;
    map.free();
}

// Past the limit the load keeps a count and writes it once at the end. Without the limit this file
// would bring 200000 lines, and the time allowed to the child would go on output.
TEST_F(Map, AWarningRepeatedThroughTheFileIsWrittenFiftyTimes)
{
    // 200000 objects made from a template, one a line from line 7: the first 50
    // Warnings, then how many more, in a bounded time.
    std::string text = map_head(W, H, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) + " <objectgroup id=\"1\" name=\"o\">\n";
    for (int i = 0; i < 200000; i++) text += "  <object id=\"" + std::to_string(i + 1) + "\" template=\"t.tx\" x=\"1\" y=\"2\"/>\n";
    text += " </objectgroup>\n</map>\n";
    std::string path = dir.write("m.tmx", text);
    Limited r = run_limited([&] {
        KOR_Map map;
        int status = map.LoadTMX(path.c_str());
        // The objects are counted before free empties the map, and the guard keeps a failed load
        // from indexing a layer that is not there.
        size_t n = map.layers.empty() ? 0 : map.layers[0].objects.size();
        map.free();
        // The map is out of the parent's reach, so the child judges it and answers 0 only if the
        // load succeeded and kept every object. Warnings must not cost any objects.
        return status == 0 && n == 200000 ? 0 : 1;
    }, 20);
    EXPECT_EQ(r.signal, 0) << "the load did not end in time";
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out = kor_test::lines(r.out);
    // 50 Warnings, the line that counts the rest, and one line more, which for a load that
    // succeeds is the "Loaded map" line.
    ASSERT_EQ(out.size(), 52u);
    EXPECT_EQ(out[0], "*KOR_Map.LoadTMX: Warning " + path + ":7: object template 't.tx' is not read");
    EXPECT_EQ(out[49], "*KOR_Map.LoadTMX: Warning " + path + ":56: object template 't.tx' is not read");
    EXPECT_EQ(out[50], "*KOR_Map.LoadTMX: Warning " + path + ": 199950 more warnings like those above");
}

// ---------------------------------------------------------------------------
// Hostile maps
// ---------------------------------------------------------------------------

// Memory a refused load may add to the process, in KiB.
const long kMaxGrowthKb = 64 * 1024;

// One map that must be refused. The name becomes the end of the gtest test name, so it has to be
// unique in the list and keep to letters, digits and underscores. It and expect are bare pointers
// that outlive the function building the list, so they must point at string literals.
struct Hostile {
    const char* name;
    std::string text;       // the map file's text
    const char* expect;     // what its ERROR line says
};

// Wraps one faulty piece in a map of 4 x 4 cells that is otherwise valid, so that the piece is
// what gets refused. With no tilesets given it adds one of 64 x 48 pixels cut into 16 x 16 tiles:
// 12 tiles, gids 1 to 12.
std::string small_map(const std::string& data_or_layers, const std::string& tilesets = "")
{
    return map_head(4, 4, 16, 16) +
           (tilesets.empty() ? tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) : tilesets) + data_or_layers + "</map>\n";
}

// The data goes in as it is, tags included, so that a case can break the element itself. Some
// cases patch the result by position: offset 2 is the word "layer" and offset 12 the digit of the
// id. Changing the start of this string means changing them too.
std::string raw_layer(const std::string& data, int w = 4, int h = 4)
{
    return " <layer id=\"1\" name=\"l\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">\n  " +
           data + "\n </layer>\n";
}

// A base64 <data> element of bytes compressed the given way.
std::string packed(const std::vector<unsigned char>& bytes, const std::string& compression)
{
    // Compressed first and encoded second, so the reader has to undo the base64 before it can
    // unpack.
    return "<data encoding=\"base64\" compression=\"" + compression + "\">" +
           kor_support::base64(kor_support::compress(bytes, compression)) + "</data>";
}

// gtest calls this while it registers the tests, before any fixture exists. No directory is known
// yet, so cases that need files beside the map name them relatively and the test body creates
// them, and expected texts that would hold a path stop at its opening quote.
std::vector<Hostile> hostile_maps()
{
    std::vector<Hostile> h;
    std::vector<unsigned char> bomb(64u << 20, 0);  // 64 MiB of zeros: gid 0 everywhere
    for (const char* c : {"zlib", "gzip", "zstd"})
        h.push_back({c, small_map(raw_layer(packed(bomb, c))), "data decompresses to more than the layer's 64 bytes"});
    // 15 ids of 4 bytes each, one short of the 16 cells.
    std::vector<unsigned char> short_data(60, 0);
    h.push_back({"zlib_short", small_map(raw_layer(packed(short_data, "zlib"))), "zlib data decompresses to 60 bytes"});
    // Twelve characters are three whole base64 groups, so the decoding succeeds with 9 bytes and
    // the fault is left for zlib to find.
    std::string cut = kor_support::base64(kor_support::compress(std::vector<unsigned char>(64, 1), "zlib"));
    h.push_back({"zlib_cut", small_map(raw_layer("<data encoding=\"base64\" compression=\"zlib\">" + cut.substr(0, 12) + "</data>")),
                 "zlib data is malformed or cut short"});
    h.push_back({"zstd_garbage", small_map(raw_layer("<data encoding=\"base64\" compression=\"zstd\">AAAAAAAAAAAA</data>")),
                 "zstd data is malformed"});
    // Each entity is ten of the one before, so &c; would grow to 1000 characters. The expected
    // line refuses the DTD itself, so it does not matter how far the nesting would go.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE map [\n <!ENTITY a \"aaaaaaaaaa\">\n"
                         " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
                         "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"1\" tileheight=\"1\" "
                         "name=\"&c;\"/>\n";
    h.push_back({"entities", laughs, "a DTD (<!DOCTYPE>) is refused"});
    h.push_back({"not_xml", "this is not a map <", "not well-formed XML"});
    h.push_back({"not_a_map", "<?xml version=\"1.0\"?><tileset/>", "no <map> element"});
    for (const char* o : {"isometric", "staggered", "hexagonal"}) {
        // A complete, valid map before the word is swapped, so the orientation is the one thing
        // left to refuse.
        std::string t = small_map(raw_layer("<data encoding=\"csv\">1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1</data>"));
        t.replace(t.find("orthogonal"), 10, o);
        h.push_back({o, t, "is not read: only orthogonal maps are"});
    }
    std::string wide = small_map("");
    // The first match is the attribute of <map>, since the map's opening tag comes first and
    // tilewidth="16" does not match the pattern. The other patched sizes below rely on the same
    // order.
    wide.replace(wide.find("width=\"4\""), 9, "width=\"100000\"");
    h.push_back({"too_wide", wide, "width=100000 of <map> is out of range"});
    // 4096 x 4096 is 16777216 cells, four times the limit, while the data holds one id. The
    // expected line is about the size, so the limit has to be applied before the data is measured
    // against the cells.
    h.push_back({"too_many_cells", small_map(raw_layer("<data encoding=\"csv\">1</data>", 4096, 4096)),
                 "over the limit of 4194304 cells"});
    std::string neg = small_map("");
    neg.replace(neg.find("tilewidth=\"16\""), 14, "tilewidth=\"-16\"");
    h.push_back({"negative_tile", neg, "tilewidth=-16 of <map> is out of range"});
    std::string huge = small_map("");
    // Twenty digits do not fit even in 64 bits, so this fails as a number and never reaches the
    // range check that answers for 100000 above.
    huge.replace(huge.find("height=\"4\""), 10, "height=\"99999999999999999999\"");
    h.push_back({"huge_number", huge, "is not a whole number"});
    // Gid 13 is the first past the tileset's 12. It is the 13th value, index 12, and with 4
    // columns that is column 0, row 3, the cell named in the message.
    h.push_back({"gid_beyond", small_map(raw_layer("<data encoding=\"csv\">1,2,3,4,5,6,7,8,9,10,11,12,13,1,1,1</data>")),
                 "tile id 13 of layer 'l' (cell 0, 3) lies beyond every tileset"});
    // Two layers of 16 bad ids make 32. The closing line counts 12 more, so 20 are named one by
    // one, and the count runs over the whole map; started afresh for each layer it would never
    // reach 20.
    std::string many_bad = "<data encoding=\"csv\">";
    for (int i = 0; i < 16; i++) many_bad += std::string(i ? "," : "") + "99";
    h.push_back({"gids_beyond_in_two_layers",
                 small_map(raw_layer(many_bad + "</data>") + raw_layer(many_bad + "</data>").replace(12, 1, "2")),
                 ": 12 more tile ids beyond every tileset or flagged hexagonal"});
    // 268435457 is gid 1 with bit 28 set, the flag below the three flip bits.
    h.push_back({"gid_hex_flag", small_map(raw_layer("<data encoding=\"csv\">268435457,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1</data>")),
                 "carries the hexagonal rotation flag"});
    h.push_back({"csv_short", small_map(raw_layer("<data encoding=\"csv\">1,2,3</data>")), "CSV data holds 3 tile ids, the layer 16 cells"});
    // Replacing the second character gives "1," and then 38 ones: a valid id followed by a number
    // far beyond 32 bits, which must be refused and not wrapped round.
    h.push_back({"csv_long", small_map(raw_layer("<data encoding=\"csv\">" + std::string(40, '1').replace(1, 1, ",") + "</data>")),
                 "beyond 32 bits"});
    h.push_back({"csv_garbage", small_map(raw_layer("<data encoding=\"csv\">1,2,x,4</data>")), "CSV data holds something that is not a tile id"});
    std::string seventeen = "1";
    for (int i = 1; i < 17; i++) seventeen += ",1";
    h.push_back({"csv_too_many", small_map(raw_layer("<data encoding=\"csv\">" + seventeen + "</data>")),
                 "CSV data holds more tile ids than the layer's cells"});
    h.push_back({"base64_bad", small_map(raw_layer("<data encoding=\"base64\">AAAA*AAA</data>")), "malformed base64 data"});
    h.push_back({"base64_short", small_map(raw_layer("<data encoding=\"base64\">AAAA</data>")), "base64 data holds 3 bytes"});
    h.push_back({"unknown_encoding", small_map(raw_layer("<data encoding=\"hex\">00</data>")), "encoding \"hex\" is not read"});
    h.push_back({"unknown_compression", small_map(raw_layer("<data encoding=\"base64\" compression=\"lzma\">AAAA</data>")),
                 "compression \"lzma\" is not read"});
    h.push_back({"missing_tileset_file", small_map("", " <tileset firstgid=\"1\" source=\"nowhere.tsx\"/>\n"),
                 "tileset file '"});
    // self.tsx, which the test body writes, names itself. Refusing every tileset file that points
    // to another rules out loops without tracking which files were visited.
    h.push_back({"recursive_tileset", small_map("", " <tileset firstgid=\"1\" source=\"self.tsx\"/>\n"),
                 "a tileset file that names another tileset file is refused"});
    // Opening a pipe for reading waits for a writer, and none ever comes. A load that opened it
    // the ordinary way would hang until the time limit.
    h.push_back({"tileset_pipe", small_map("", " <tileset firstgid=\"1\" source=\"pipe.tsx\"/>\n"), "is not a regular file"});
    h.push_back({"missing_image", small_map("", tileset(1, "t", "nothing.png", 64, 48, 16, 16)), "image '"});
    h.push_back({"embedded_image",
                 small_map("", " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\"><image format=\"png\">"
                               "<data encoding=\"base64\">AAAA</data></image></tileset>\n"),
                 "an image embedded in the file is not read"});
    // The first tileset owns gids 1 to 12 and the second starts at 5, so 5 to 12 would have two
    // owners.
    h.push_back({"overlapping_tilesets",
                 small_map("", tileset(1, "a", "tiles.png", 64, 48, 16, 16) + tileset(5, "b", "tiles.png", 64, 48, 16, 16)),
                 "overlap (firstgid 1 and 5)"});
    std::string deep;
    for (int i = 0; i < 40; i++) deep += "<group id=\"" + std::to_string(i) + "\" name=\"g\">";
    for (int i = 0; i < 40; i++) deep += "</group>";
    h.push_back({"deep_groups", small_map(deep), "group layers nested more than 32 deep"});
    std::string many;
    for (int i = 0; i < 300; i++) many += "<objectgroup id=\"" + std::to_string(i) + "\" name=\"o\"/>";
    h.push_back({"many_layers", small_map(many), "more than 256 layers"});
    // Two chunks of 16 x 16 cells, two million columns apart. The file is tiny, but a grid
    // covering both would be 2000016 columns wide, so the span has to be refused before a grid is
    // made for it.
    std::string inf = map_head(0, 0, 16, 16);
    inf.replace(inf.find("infinite=\"0\""), 12, "infinite=\"1\"");
    h.push_back({"far_chunks",
                 inf + tileset(1, "t", "tiles.png", 64, 48, 16, 16) +
                     " <layer id=\"1\" name=\"l\" width=\"16\" height=\"16\"><data encoding=\"csv\">"
                     "<chunk x=\"-1000000\" y=\"0\" width=\"16\" height=\"16\">0</chunk>"
                     "<chunk x=\"1000000\" y=\"0\" width=\"16\" height=\"16\">0</chunk></data></layer></map>\n",
                 "span more than"});
    // The data is too short as well, but the expected line is about the opacity, so the layer's
    // attributes must be checked before its cells.
    h.push_back({"bad_opacity", small_map(raw_layer("<data encoding=\"csv\">1</data>").replace(2, 5, "layer opacity=\"2\"")),
                 "opacity 2 is not between 0 and 1"});
    h.push_back({"animation_beyond",
                 small_map("", tileset(1, "t", "tiles.png", 64, 48, 16, 16, 0, 0, "",
                                       "<tile id=\"0\"><animation><frame tileid=\"99\" duration=\"10\"/></animation></tile>")),
                 "tile 99"});
    return h;
}

// gtest finds this by its name and signature and uses it wherever it prints the parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class MapHostile : public Map, public ::testing::WithParamInterface<Hostile> {};

// Runs once for each entry of hostile_maps. Ending is not enough: the load has to return 1, leave
// nothing behind in the map, stay within the memory limit and say what was wrong.
TEST_P(MapHostile, EndInAnErrorLineAndAStatusWithinTimeAndMemory)
{
    const Hostile& h = GetParam();
    // Both helper files are made for every case, although one case uses each; the others do not
    // refer to them.
    dir.write("self.tsx", "<?xml version=\"1.0\"?>\n<tileset source=\"self.tsx\"/>\n");
    mkfifo(dir.file("pipe.tsx").c_str(), 0600);
    std::string path = dir.write("m.tmx", h.text);
    Limited r = run_limited([&] {
        KOR_Map map;
        int status = map.LoadTMX(path.c_str());
        // Taken before free, which would empty the map and hide anything that a failed load left
        // in it.
        bool empty = map.layers.empty() && map.tilesets.empty() && map.images.empty();
        map.free();
        // Success and failure swap here: the child answers 0 when the load was refused as it
        // should be, so a map that loads makes the test fail.
        return status == 1 && empty ? 0 : 1;
    }, 20);
    EXPECT_EQ(r.signal, 0) << "the load crashed or did not end\n" << r.out;
    EXPECT_EQ(r.status, 0) << "the load did not fail with status 1 and an empty map\n" << r.out;
    // The decompression cases unpack to 64 MiB, which is this limit, so a load that unpacked
    // everything before checking the size would go over it.
    EXPECT_LT(r.grown_kb, kMaxGrowthKb);
    // The line names the file at fault (the map or its tileset file) and a line in it.
    EXPECT_NE(r.out.find("*KOR_Map.LoadTMX: ERROR " + dir.path() + "/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(h.expect), std::string::npos) << "want: " << h.expect << "\n" << r.out;
}

// The name of each entry replaces gtest's running number, so one case can be picked with a filter
// and keeps its name when the list changes.
INSTANTIATE_TEST_SUITE_P(Files, MapHostile, ::testing::ValuesIn(hostile_maps()),
                         [](const ::testing::TestParamInfo<Hostile>& i) { return std::string(i.param.name); });

TEST_F(Map, TheImagesOfALoadAreHeldToAPixelBudget)
{
    // One 1024 x 1024 tile shown in all eight flips on sixteen layers of
    // different opacity: 128 copies of a million pixels (512 MiB at 32 bits),
    // four times the budget.
    ASSERT_TRUE(tileset_image(1, 1, 1024, 1024, 0, 0).save_png(dir.file("huge.png")));
    // The top three bits of a gid are its flip flags, so i << 29 for 0 to 7 gives every
    // combination, each on gid 1.
    std::vector<uint32_t> g(8);
    for (uint32_t i = 0; i < 8; i++) g[i] = 1 | i << 29;
    std::string text = map_head(8, 1, 16, 16) + tileset(1, "huge", "huge.png", 1024, 1024, 1024, 1024);
    // Opacity falls by 0.05 a layer, from 1.0 to 0.25. All sixteen differ, so no layer can reuse
    // the copies made for another.
    for (int i = 0; i < 16; i++)
        text += layer(i + 1, "l" + std::to_string(i), 8, 1, g, "csv", "",
                      " opacity=\"" + std::to_string(1.0 - i * 0.05) + "\"");
    text += "</map>\n";
    std::string path = dir.write("m.tmx", text);
    Limited r = load_in_child(path);
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    // The line is the entire output, so the load must stop at the first excess and not repeat
    // itself for each tile that follows.
    EXPECT_EQ(r.out, "*KOR_Map.LoadTMX: ERROR " + path + ": its tiles' images come to more than 33554432 pixels\n");
    // Well under what the copies would take: the budget at 4 bytes a pixel,
    // the copies made and freed on the way, which the sanitizers' allocator
    // holds back for a while, and the decoders.
    EXPECT_LT(r.grown_kb, 400 * 1024);
}

TEST_F(Map, TheRunsAlphaTilesAreDrawnFromCountAgainstThePixelBudget)
{
    // A 1448 x 1448 tile, every pixel translucent, on a 32-bit display: its
    // image decoded, converted and copied come to 3 x 2.1 million pixels,
    // its runs (a 64-byte window of tints every 4 pixels) to about 9 million
    // more. Shown unflipped and flipped two ways it is three copies and
    // three runs: over the budget, where the copies alone (10.5 million
    // pixels) would not be.
    const int side = 1448;
    // Alpha runs from 100 to 199, never fully clear or fully opaque, and the colour changes from
    // pixel to pixel, so no stretch of the image can be handled as empty or solid.
    Image img(side, side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) img.set(x, y, {x % 256, y % 256, 90}, 100 + (x + y) % 100);
    ASSERT_TRUE(img.save_png_rgba(dir.file("soft.png")));
    // Builds a map of one row with the given number of cells: the first unflipped, the second
    // flipped horizontally, the third vertically. Each orientation needs a copy and runs of its
    // own.
    auto text = [&](int shown) {
        std::vector<uint32_t> g;
        for (int i = 0; i < shown; i++) g.push_back(1u | (i == 1 ? KOR_MAP_FLIP_H : i == 2 ? KOR_MAP_FLIP_V : 0u));
        return map_head(shown, 1, 16, 16) + tileset(1, "soft", "soft.png", side, side, side, side) +
               layer(1, "l", shown, 1, g) + "</map>\n";
    };
    // In millions of pixels, against a budget of about 33.6: two orientations cost 4 x 2.1 for
    // images and 2 x 9 for runs, about 26, and load. Three cost 5 x 2.1 and 3 x 9, about 37, and
    // do not. The pair shows that the runs are counted and that the limit is not simply too low.
    std::string two = dir.write("two.tmx", text(2)), three = dir.write("three.tmx", text(3));
    Limited r = load_in_child(two);
    EXPECT_EQ(r.status, 0) << r.out;
    r = load_in_child(three);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "*KOR_Map.LoadTMX: ERROR " + three + ": its tiles' images come to more than 33554432 pixels\n");
    // The budget at 4 bytes a pixel (128 MiB), and what the decoder and the
    // sanitizers' allocator hold on the way.
    EXPECT_LT(r.grown_kb, 300 * 1024);
}

// What is at the path must be judged before it is read: the pipe would block and the large file
// would fill memory. Each case runs in a child of ten seconds, so a load that blocks fails its own
// case and does not hang the whole run.
TEST_F(Map, FilesThatAreNotMapFilesAreRefusedWithoutBlocking)
{
    std::string fifo = dir.file("fifo.tmx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string large = dir.file("large.tmx");
    int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file to one byte over the limit without writing any data, so the test stays fast
    // and shows that the size alone is enough for the refusal.
    ASSERT_EQ(ftruncate(fd, (off_t)KOR_MAP_MAX_FILE + 1), 0);
    close(fd);
    struct Case {
        std::string path;
        std::string line;
    } cases[] = {
        {dir.file("none.tmx"), "*KOR_Map.LoadTMX: ERROR map file '" + dir.file("none.tmx") +
                                   "' cannot be opened: No such file or directory"},
        {dir.path(), "*KOR_Map.LoadTMX: ERROR map file '" + dir.path() + "' is a directory"},
        {fifo, "*KOR_Map.LoadTMX: ERROR map file '" + fifo + "' is not a regular file"},
        {large, "*KOR_Map.LoadTMX: ERROR map file '" + large + "' is larger than 33554432 bytes"},
    };
    for (const Case& c : cases) {
        Limited r = run_limited([&] {
            KOR_Map map;
            return map.LoadTMX(c.path.c_str());
        }, 10);
        EXPECT_EQ(r.signal, 0) << c.path;
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.out, c.line + "\n");
    }
    // No file is opened for a NULL argument, so these run in the test's own process with its
    // output captured. A load from memory has no path, and its message says "(memory)" in that
    // place.
    KOR_Map map;
    kor_test::StdoutCapture log;
    EXPECT_EQ(map.LoadTMX(NULL), 1);
    EXPECT_EQ(map.LoadTMXMemory(NULL, 0, NULL, NULL), 1);
    EXPECT_EQ(log.finish(), "*KOR_Map.LoadTMX: ERROR no map file given\n*KOR_Map.LoadTMX: ERROR (memory): no map data\n");
}

TEST_F(Map, EveryFileThatDoesNotLoadSaysWhy)
{
    // The map, a tileset file and an image: missing, a directory, a pipe,
    // too large. Each ERROR line as it was; an image that did not open gets
    // the system's reason on the line after it, as the other loaders do.
    dir.mkdir("folder.png");
    dir.mkdir("folder.tsx");
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    struct Case {
        std::string tilesets;
        std::vector<std::string> lines;
    } cases[] = {
        {" <tileset firstgid=\"1\" source=\"none.tsx\"/>\n",
         {":3: tileset file '" + dir.file("none.tsx") + "' cannot be opened: No such file or directory"}},
        {" <tileset firstgid=\"1\" source=\"folder.tsx\"/>\n",
         {":3: tileset file '" + dir.file("folder.tsx") + "' is a directory"}},
        {tileset(1, "t", "none.png", 64, 48, 16, 16),
         {":4: image '" + dir.file("none.png") + "' cannot be loaded: Couldn't open " + dir.file("none.png"),
          "Reason: No such file or directory"}},
        {tileset(1, "t", "folder.png", 64, 48, 16, 16),
         {":4: image '" + dir.file("folder.png") + "' cannot be loaded: " + dir.file("folder.png") +
          " is not a regular file"}},
        {tileset(1, "t", "pipe.png", 64, 48, 16, 16),
         {":4: image '" + dir.file("pipe.png") + "' cannot be loaded: " + dir.file("pipe.png") +
          " is not a regular file"}},
    };
    const std::string path = dir.file("m.tmx");
    for (const Case& c : cases) {
        KOR_Map map;
        std::string out;
        EXPECT_EQ(load(map, map_head(4, 4, 16, 16) + c.tilesets + "</map>\n", &out), 1);
        std::vector<std::string> want;
        // A line starting with "Reason:" continues the error before it and gets the bare prefix;
        // the rest get ERROR and the map's path. The comparison after this is exact, so a Reason
        // line for a folder or a pipe would fail too.
        for (const std::string& l : c.lines)
            want.push_back(l.compare(0, 7, "Reason:") == 0 ? "*KOR_Map.LoadTMX: " + l
                                                            : "*KOR_Map.LoadTMX: ERROR " + path + l);
        EXPECT_EQ(kor_test::lines(out), want);
    }
}

// The bad id is inside the text of <data>, three lines below the tag, so the reader has to count
// newlines within the data. The number of the element's own line would be wrong here.
TEST_F(Map, ErrorLinesNameTheLineOfTheFault)
{
    std::string text = map_head(4, 4, 16, 16) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                       " <layer id=\"1\" name=\"l\" width=\"4\" height=\"4\">\n  <data encoding=\"csv\">\n1,1,1,1,\n1,1,1,1,\n"
                       "1,1,?,1,\n1,1,1,1\n</data>\n </layer>\n</map>\n";
    KOR_Map map;
    std::string out;
    EXPECT_EQ(load(map, text, &out), 1);
    // Worked out from the text, so that it holds when the head or the tileset helper changes its
    // number of lines. The line is one more than the newlines before the fault.
    int line = 1 + (int)std::count(text.begin(), text.begin() + (long)text.find(",?,"), '\n');
    EXPECT_EQ(out, "*KOR_Map.LoadTMX: ERROR " + dir.file("m.tmx") + ":" + std::to_string(line) +
                       ": CSV data holds something that is not a tile id\n");
}

// The two maps have 3 and 2 layers, so the counts tell replacing from adding, which would give 5.
// A failed load does not keep the earlier map: a caller who wants to fall back to it must load
// into a second KOR_Map and move that over on success.
TEST_F(Map, ALoadReplacesTheMapItHeldAndAFailedOneLeavesItEmpty)
{
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);
    EXPECT_EQ(map.layers.size(), 3u);
    ASSERT_EQ(load(map, kQueryMap), 0);
    EXPECT_EQ(map.layers.size(), 2u);
    EXPECT_EQ(load(map, "<map/>"), 1);
    EXPECT_TRUE(map.layers.empty());
    EXPECT_EQ(map.width, 0);
    KOR_Map moved;
    ASSERT_EQ(load(map, kQueryMap), 0);
    moved = std::move(map);
    // Looks at the map after the move on purpose: the source must be left empty, so that two maps
    // never hold the same images and free them twice.
    EXPECT_TRUE(map.layers.empty());
    EXPECT_EQ(moved.layers.size(), 2u);
    moved.free();
}

}  // namespace
