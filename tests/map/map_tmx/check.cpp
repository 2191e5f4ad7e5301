// KOR_Map::CheckTMX: a load that goes on past each refused tileset, layer
// and object to name every problem of a map, where LoadTMX stops at the first.
#include <string>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

class MapCheck : public MapTest {};

TEST_F(MapCheck, EveryProblemIsNamedAndCounted)
{
    std::string text = map_head(3, 2, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                       tileset(20, "gone", "gone.png", 64, 48, 16, 16) +
                       layer(1, "a", 3, 2, {1, 2, 0, 0, 0, 0}, "csv", "", " opacity=\"2\"") +
                       layer(2, "b", 3, 2, {1, 20, 21, 0, 0, 15}) +
                       " <objectgroup id=\"3\" name=\"o\">\n  <object id=\"1\" x=\"nan\"/>\n"
                       "  <object id=\"2\" name=\"kept\" x=\"1\" y=\"2\"/>\n </objectgroup>\n</map>\n";
    std::string path = dir.write("m.tmx", text);
    KOR_Map map;
    kor_test::StdoutCapture first;
    EXPECT_EQ(map.LoadTMX(path.c_str()), 1);
    std::string stopped = first.finish();
    kor_test::StdoutCapture all;
    EXPECT_EQ(map.CheckTMX(path.c_str()), 4);
    const std::string listed = all.finish();
    // The ERROR lines (a line giving a reason may follow one).
    std::vector<std::string> lines;
    for (const std::string& line : kor_test::lines(listed))
        if (line.find("ERROR") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << listed;
    EXPECT_EQ(lines[0], kor_test::lines(stopped).at(0)) << "the first problem, as LoadTMX names it";
    EXPECT_NE(lines[1].find("opacity 2 is not between 0 and 1"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("tile id 15 of layer 'b' (cell 2, 1) lies beyond every tileset"), std::string::npos)
        << lines[2] << ": gids 20 and 21 of the refused tileset are not named again";
    EXPECT_NE(lines[3].find("x=\"nan\" of <object> is not a number in range"), std::string::npos) << lines[3];
    EXPECT_TRUE(map.layers.empty()) << "a map with problems is left empty";
    EXPECT_TRUE(map.images.empty());
    // A clean map loads as LoadTMX loads it.
    path = dir.write("m.tmx", map_head(2, 1, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                                  layer(1, "a", 2, 1, {1, 5}) + "</map>\n");
    kor_test::StdoutCapture clean;
    EXPECT_EQ(map.CheckTMX(path.c_str()), 0);
    EXPECT_EQ(clean.finish(), "*KOR_Map.LoadTMX: Loaded map '" + path + "': 2x1 cells of 16x16 pixels, 1 layers, 1 tilesets\n");
    EXPECT_EQ(map.gidAt(0, 20, 3), 5u);
    map.free();
    kor_test::StdoutCapture none;
    EXPECT_EQ(map.CheckTMX(NULL), 1);
    EXPECT_EQ(map.CheckTMX(dir.file("none.tmx").c_str()), 1);
    none.finish();
}

}  // namespace
