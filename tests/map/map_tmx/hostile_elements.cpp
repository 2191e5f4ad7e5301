// Hostile maps for what the map reads of Tiled's newer elements: tiles'
// collision shapes (their count, their points, degenerate and far ones),
// tint colours, parallax factors, tile objects (huge, turned without end,
// many) and repeated image layers, each at its limit and past it, loaded in
// a child with a time limit and its memory growth measured, then asked and
// drawn.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_collide.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;
using kor_test::Limited;
using kor_test::run_limited;

namespace {

// Memory a load of these may add to the process, in KiB.
const long kMaxGrowthKb = 96 * 1024;

struct Element {
    const char* name;
    std::string text;
    const char* expect;  // a part of its ERROR or Warning line; "" when it loads clean
    bool loads;
};

void PrintTo(const Element& e, std::ostream* os) { *os << e.name; }

std::string shapes_of(int n, const std::string& shape = "<object x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>")
{
    std::string s;
    for (int i = 0; i < n; i++) s += shape;
    return s;
}

// A map of one 16-pixel tile, its tileset's tiles as given.
std::string one_tile(const std::string& tiles, const std::string& layers = "", const std::string& tileset_image = "")
{
    std::string ts = tileset_image.empty() ? tileset(1, "t", "tiles.png", 64, 48, 16, 16, 0, 0, "", tiles)
                                           : tileset_image;
    return map_head(4, 4, 16, 16) + ts + (layers.empty() ? layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) : layers) +
           "</map>\n";
}

std::string polygon(long points)
{
    std::string p = "<object x=\"0\" y=\"0\"><polygon points=\"";
    for (long i = 0; i < points; i++) p += i ? " 1,2" : "1,2";
    return p + "\"/></object>";
}

std::vector<Element> elements()
{
    std::vector<Element> e;
    e.push_back({"shapes_at_the_tile_limit",
                 one_tile("<tile id=\"0\"><objectgroup>" + shapes_of(KOR_MAP_MAX_TILE_SHAPES) + "</objectgroup></tile>"),
                 "", true});
    e.push_back({"shapes_past_the_tile_limit",
                 one_tile("<tile id=\"0\"><objectgroup>" + shapes_of(KOR_MAP_MAX_TILE_SHAPES + 1) + "</objectgroup></tile>"),
                 "tile 0 has more than 256 collision shapes", false});
    {
        // 65536 shapes in all: 256 tiles of 256 shapes (a tileset of 17 x 16 tiles of 1 pixel).
        std::string tiles;
        for (int t = 0; t < 256; t++)
            tiles += "<tile id=\"" + std::to_string(t) + "\"><objectgroup>" +
                     shapes_of(256, "<object x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>") + "</objectgroup></tile>";
        e.push_back({"shapes_at_the_map_limit", one_tile("", "", tileset(1, "t", "grid.png", 17, 16, 1, 1, 0, 0, "", tiles)),
                     "", true});
        tiles += "<tile id=\"256\"><objectgroup><object x=\"0\" y=\"0\" width=\"1\" height=\"1\"/></objectgroup></tile>";
        e.push_back({"shapes_past_the_map_limit", one_tile("", "", tileset(1, "t", "grid.png", 17, 16, 1, 1, 0, 0, "", tiles)),
                     "more than 65536 collision shapes in all", false});
    }
    e.push_back({"points_at_the_limit",
                 one_tile("<tile id=\"0\"><objectgroup>" + polygon(KOR_MAP_MAX_POINTS) + "</objectgroup></tile>"), "", true});
    e.push_back({"points_past_the_limit",
                 one_tile("<tile id=\"0\"><objectgroup>" + polygon(KOR_MAP_MAX_POINTS / 2) + "</objectgroup></tile>",
                          layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) + " <objectgroup id=\"2\" name=\"o\">" +
                              polygon(KOR_MAP_MAX_POINTS / 2 + 1) + "</objectgroup>\n"),
                 "more than 1048576 points of polygons and polylines", false});
    e.push_back({"degenerate_shapes",
                 one_tile("<tile id=\"0\"><objectgroup><object x=\"1\" y=\"1\" width=\"0\" height=\"0\"/>"
                          "<object x=\"5\" y=\"5\" width=\"-4\" height=\"3\"/><object x=\"2\" y=\"2\"><polygon points=\"\"/>"
                          "</object><object x=\"2\" y=\"2\"><polyline points=\"0,0 9,0\"/></object>"
                          "<object x=\"3\" y=\"3\" width=\"2\" height=\"2\" rotation=\"1e9\"/><object x=\"4\" y=\"4\"><point/>"
                          "</object></objectgroup></tile>"),
                 "", true});
    e.push_back({"degenerate_tile_objects",
                 one_tile("<tile id=\"0\"><animation><frame tileid=\"1\" duration=\"10\"/><frame tileid=\"2\" "
                          "duration=\"10\"/></animation></tile>",
                          layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) +
                              " <objectgroup id=\"2\" name=\"o\"><object id=\"1\" gid=\"1\" x=\"3\" y=\"3\" width=\"0.3\" "
                              "height=\"0.3\"/><object id=\"2\" gid=\"1\" x=\"3\" y=\"3\" width=\"0.2\" height=\"9\" "
                              "rotation=\"33\"/><object id=\"3\" gid=\"2\" x=\"-1e9\" y=\"1e9\" width=\"-5\" height=\"4\"/>"
                              "<object id=\"4\" gid=\"3\" x=\"1\" y=\"1\" width=\"16\" height=\"16\" rotation=\"1e9\"/>"
                              "</objectgroup>\n"),
                 "", true});
    e.push_back({"shape_far_from_its_tile",
                 one_tile("<tile id=\"0\"><objectgroup><object x=\"1e8\" y=\"0\" width=\"1\" height=\"1\"/></objectgroup></tile>"),
                 "lies more than 4096 pixels outside the tile", false});
    e.push_back({"shape_of_nan", one_tile("<tile id=\"0\"><objectgroup><object x=\"nan\" y=\"0\"/></objectgroup></tile>"),
                 "is not a number in range", false});
    e.push_back({"tint_malformed", one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1), "csv", "", " tintcolor=\"#12345\"")),
                 "tintcolor=\"#12345\" of <layer> is not a colour", false});
    e.push_back({"tint_not_hex", one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1), "csv", "", " tintcolor=\"#gg0000\"")),
                 "is not a colour", false});
    {
        std::string deep = layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1), "csv", "", " parallaxx=\"1000\" parallaxy=\"-1000\"");
        for (int i = 0; i < 31; i++)
            deep = "<group id=\"" + std::to_string(10 + i) + "\" name=\"g\" parallaxx=\"1000\" tintcolor=\"#80808080\">" + deep +
                   "</group>";
        e.push_back({"parallax_at_the_limit_nested", one_tile("", deep), "", true});
    }
    e.push_back({"parallax_past_the_limit",
                 one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1), "csv", "", " parallaxx=\"1000.5\"")),
                 "parallax factor 1000.5, 1 of layer 'l' beyond -1000 to 1000", false});
    e.push_back({"tile_object_at_the_side_limit",
                 one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) +
                                  " <objectgroup id=\"2\" name=\"o\"><object id=\"1\" gid=\"1\" x=\"0\" y=\"1\" width=\"16384\" "
                                  "height=\"1\"/></objectgroup>\n"),
                 "", true});
    e.push_back({"tile_object_past_the_side_limit",
                 one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) +
                                  " <objectgroup id=\"2\" name=\"o\"><object id=\"7\" gid=\"1\" x=\"0\" y=\"1\" width=\"16385\" "
                                  "height=\"1\"/><object id=\"8\" gid=\"1\" x=\"0\" y=\"1\" width=\"1e9\" height=\"1e9\" "
                                  "rotation=\"-1e9\"/></objectgroup>\n"),
                 "tile object 7 of 16385x1 pixels is not drawn: over 16384 pixels a side", true});
    e.push_back({"tile_object_over_the_pixel_budget",
                 one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) +
                                  " <objectgroup id=\"2\" name=\"o\"><object id=\"1\" gid=\"1\" x=\"0\" y=\"1\" width=\"16000\" "
                                  "height=\"16000\" rotation=\"45\"/></objectgroup>\n"),
                 "its tiles' images come to more than 33554432 pixels", false});
    {
        // 40000 tile objects (their file of 3.6 MB parsed is most of the memory).
        std::string many;
        for (int i = 0; i < 40000; i++)
            many += "<object id=\"" + std::to_string(i + 1) + "\" gid=\"" + std::to_string(1 + i % 12) + "\" x=\"" +
                    std::to_string((i * 7) % 900) + ".3\" y=\"" + std::to_string((i * 13) % 700) + "\" width=\"16\" height=\"16\"/>";
        e.push_back({"many_tile_objects",
                     one_tile("", layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) + " <objectgroup id=\"2\" name=\"o\">" + many +
                                      "</objectgroup>\n"),
                     "", true});
    }
    e.push_back({"one_pixel_image_repeated",
                 one_tile("", " <imagelayer id=\"1\" name=\"i\" repeatx=\"1\" repeaty=\"1\"><image source=\"dot.png\"/></imagelayer>\n"),
                 "", true});
    return e;
}

class MapHostileElements : public MapTest, public ::testing::WithParamInterface<Element> {};

TEST_P(MapHostileElements, LoadAtTheLimitAndRefusePastItWithinTimeAndMemory)
{
    const Element& el = GetParam();
    ASSERT_TRUE(tileset_image(17, 16, 1, 1, 0, 0).save_png(dir.file("grid.png")));
    ASSERT_TRUE(Image(1, 1, {9, 8, 7}).save_png(dir.file("dot.png")));
    std::string path = dir.write("m.tmx", el.text);
    Limited r = run_limited([&] {
        KOR_Map map;
        int status = map.LoadTMX(path.c_str());
        if (status == 0) {
            // Asked and drawn as a game would.
            KOR_MapCollision walls;
            walls.init(map, "solid");
            walls.solidsAt(KOR_Rect(-100, -100, 300, 300));
            walls.move(KOR_Rect(-50, 5, 4, 4), 1000, 3);
            SDL_Surface* t = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 150, 32, 0xFF0000, 0xFF00, 0xFF, 0);
            for (int cam : {0, -7, 5000, -2000000000}) map.draw(t, cam, cam / 3);
            SDL_FreeSurface(t);
        }
        bool empty = map.layers.empty() && map.images.empty();
        map.free();
        return (status == 0) == el.loads && (status == 0 || empty) ? 0 : 1;
    }, 60);
    EXPECT_EQ(r.signal, 0) << "the load crashed or did not end\n" << r.out.substr(0, 2000);
    EXPECT_EQ(r.status, 0) << "loads: want " << el.loads << "\n" << r.out.substr(0, 2000);
    EXPECT_LT(r.grown_kb, kMaxGrowthKb);
    if (el.expect[0] != '\0') {
        EXPECT_NE(r.out.find(el.expect), std::string::npos) << "want: " << el.expect << "\n" << r.out.substr(0, 2000);
    } else {
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out.substr(0, 2000);
        EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out.substr(0, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MapHostileElements, ::testing::ValuesIn(elements()),
                         [](const ::testing::TestParamInfo<Element>& i) { return std::string(i.param.name); });

}  // namespace
