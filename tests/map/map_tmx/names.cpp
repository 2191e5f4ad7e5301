// Layers by name: every call that takes a layer takes its name too; a name
// that names no layer is said once and answers nothing, never every layer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

class MapNames : public MapTest {};

// Two tile layers (the second one's tile 2 solid) and an object layer.
std::string named_map()
{
    return map_head(2, 1, T, T) +
           tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "",
                   "  <tile id=\"1\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties>"
                   "</tile>\n") +
           layer(1, "ground", 2, 1, {1, 1}) + layer(2, "walls", 2, 1, {0, 2}) +
           " <objectgroup id=\"3\" name=\"things\">\n  <object id=\"1\" name=\"start\" x=\"3\" y=\"4\"/>\n"
           " </objectgroup>\n</map>\n";
}

TEST_F(MapNames, EveryCallTakesALayersNameAsItsIndex)
{
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, named_map(), &out), 0) << out;
    kor_test::StdoutCapture log;
    EXPECT_EQ(map.gidAt("walls", 17, 3), map.gidAt(1, 17, 3));
    EXPECT_EQ(map.gidAt("walls", 17, 3), 2u);
    EXPECT_EQ(map.tileAt("walls", 17, 3), map.tileAt(1, 17, 3));
    EXPECT_NE(map.tileAt("walls", 17, 3), nullptr);
    EXPECT_TRUE(map.solidAt("walls", "solid", 16, 0, 1, 1));
    EXPECT_FALSE(map.solidAt("ground", "solid", 0, 0, 32, 16));
    EXPECT_TRUE(map.solidAt("walls", "solid", KOR_Rect(15, 0, 2, 2)));
    EXPECT_FALSE(map.solidAt("walls", "solid", KOR_Rect(0, 0, 16, 16))) << "touching is not overlapping";
    EXPECT_TRUE(map.solidAt(-1, "solid", KOR_Rect(15, 0, 2, 2))) << "-1: every tile layer, as documented";
    EXPECT_EQ(map.findObject("start", NULL, "things"), map.findObject("start", NULL, 2));
    EXPECT_NE(map.findObject("start", NULL, "things"), nullptr);
    EXPECT_EQ(map.findObject("start", NULL, "ground"), nullptr);
    EXPECT_EQ(map.findObjects(NULL, NULL, "things").size(), 1u);
    SDL_Surface* a = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 16, 32, screen->format->Rmask, screen->format->Gmask,
                                          screen->format->Bmask, 0);
    SDL_Surface* b = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 16, 32, screen->format->Rmask, screen->format->Gmask,
                                          screen->format->Bmask, 0);
    SDL_FillRect(a, NULL, 0);
    SDL_FillRect(b, NULL, 0);
    SDL_Rect view = {0, 0, 32, 16};
    map.drawLayer(a, view, "walls", 0, 0);
    map.drawLayer(b, view, 1, 0, 0);
    EXPECT_SAME_PIXELS(kor_test::snapshot(a), kor_test::snapshot(b), a);
    EXPECT_EQ(log.finish(), "") << "names that name layers say nothing";
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    map.free();
}

TEST_F(MapNames, ANameThatNamesNoLayerIsSaidOnceAndAnswersNothing)
{
    KOR_Map map;
    ASSERT_EQ(load(map, named_map()), 0);
    kor_test::StdoutCapture log;
    // Every call with the misspelt name answers nothing, where -1 would
    // have answered for every layer.
    EXPECT_FALSE(map.solidAt("wals", "solid", 0, 0, 32, 16));
    EXPECT_TRUE(map.solidAt(-1, "solid", 0, 0, 32, 16));
    EXPECT_EQ(map.gidAt("wals", 17, 3), 0u);
    EXPECT_EQ(map.tileAt("wals", 17, 3), nullptr);
    EXPECT_EQ(map.findObject("start", NULL, "thing"), nullptr);
    EXPECT_TRUE(map.findObjects(NULL, NULL, "thing").empty());
    EXPECT_EQ(map.gidAt((const char*)NULL, 17, 3), 0u);
    EXPECT_FALSE(map.solidAt((const char*)NULL, "solid", 0, 0, 32, 16));
    SDL_Surface* t = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 16, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(t, NULL, 0x123456);
    SDL_Rect view = {0, 0, 32, 16};
    map.drawLayer(t, view, "Walls", 0, 0);
    for (Uint32 p : kor_test::snapshot(t)) ASSERT_EQ(p, 0x123456u) << "nothing drawn";
    SDL_FreeSurface(t);
    EXPECT_EQ(log.finish(), "*KOR_Map.solidAt: Warning no layer is named 'wals'\n"
                            "*KOR_Map.findObject: Warning no layer is named 'thing'\n"
                            "*KOR_Map.gidAt: Warning no layer name given\n"
                            "*KOR_Map.drawLayer: Warning no layer is named 'Walls'\n");
    // Another load of the map says it again, once.
    ASSERT_EQ(load(map, named_map()), 0);
    kor_test::StdoutCapture again;
    EXPECT_EQ(map.gidAt("wals", 0, 0), 0u);
    EXPECT_EQ(map.gidAt("wals", 0, 0), 0u);
    EXPECT_EQ(again.finish(), "*KOR_Map.gidAt: Warning no layer is named 'wals'\n");
    map.free();
}

}  // namespace
