// Tiles set at run time (map_edit): a map whose cell a game sets shows,
// answers and collides as the same map loaded with that tile in its file,
// through the composite of its static layers too, which drops only the
// chunks the old and new tile reach; a call that cannot set the tile says
// why and leaves the map as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/map_cache.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_collide.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;
using kor_test::StartsWith;

namespace {

// Several chunks wide and high.
const int MW = 48, MH = 32;  // 3 x 2 chunks

// The layers of the test map, by index: opaque ground (no animated tile),
// keyed big tiles, a faded layer, a tinted layer, an object layer.
enum { kGround, kBig, kFaded, kTinted, kObjects };

struct Layers {
    std::vector<uint32_t> ground, big, faded, tinted;
};

class MapEdit : public MapTest {
protected:
    Layers start()
    {
        Layers l;
        l.ground = gids(MW, MH, 1, 12, 1, false, 0);
        for (uint32_t& v : l.ground)
            if (v == 3 || v == 7) v = 1;  // tile 2 animates, tile 6 is solid: neither is in the ground
        l.big = gids(MW, MH, 13, 2, 3, false, 3);
        l.big[15 * MW + 31] = 13;  // reaching into the chunk on its right
        l.faded = gids(MW, MH, 1, 12, 4, false, 4);
        for (uint32_t& v : l.faded)
            if (v == 3) v = 0;
        l.tinted = gids(MW, MH, 15, 4, 2, true, 2);
        return l;
    }

    std::string text(const Layers& l)
    {
        const std::string inner = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                  "<frame tileid=\"7\" duration=\"100\"/></animation></tile>\n"
                                  "  <tile id=\"6\"><properties><property name=\"solid\" type=\"bool\" "
                                  "value=\"true\"/></properties></tile>\n";
        return map_head(MW, MH, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", inner) +
               tileset(13, "big", "big.png", 48, 32, 24, 32, 0, 0, "ff00ff") + tileset(15, "alpha", "alpha.png", 32, 32, 16, 16) +
               layer(1, "ground", MW, MH, l.ground) + layer(2, "big", MW, MH, l.big) +
               layer(3, "faded", MW, MH, l.faded, "csv", "", " opacity=\"0.5\"") +
               layer(4, "tinted", MW, MH, l.tinted, "csv", "", " tintcolor=\"#c080ff\"") +
               " <objectgroup id=\"5\" name=\"things\">\n  <object id=\"1\" x=\"3\" y=\"4\" width=\"5\" height=\"5\"/>\n"
               " </objectgroup>\n</map>\n";
    }

    // The screen after map draws into it at (cx, cy) over a pattern.
    std::vector<Uint32> shown_by(KOR_Map& map, int cx, int cy)
    {
        SDL_Surface* s = SDL_GetVideoSurface();
        kor_test::fill_pattern(s);
        map.draw(s, cx, cy);
        return kor_test::snapshot(s);
    }

    size_t chunk_bytes() const
    {
        return (size_t)KOR_MAP_CHUNK_SIDE * KOR_MAP_CHUNK_SIDE * SDL_GetVideoSurface()->format->BytesPerPixel;
    }

    // Draws views that make every chunk of the map.
    void make_every_chunk(KOR_Map& map)
    {
        for (int cx : {0, 320, 448})
            for (int cy : {0, 240, 272}) map.draw(SDL_GetVideoSurface(), cx, cy);
    }
};

// Views around the edited cells, at every chunk's edge.
const int kViews[][2] = {{0, 0}, {100, 130}, {200, 180}, {250, 250}, {320, 240}, {-30, -40}};

TEST_F(MapEdit, ASetTileShowsAsTheSameMapLoadedWithIt)
{
    struct Edit {
        const char* name;
        int layer, cx, cy;
        uint32_t gid;
        int dropped;  // chunks the composite drops
        int after;    // chunks composited when the view has been everywhere again (of 6)
    };
    const Edit edits[] = {
        {"a tile the layer shows", kGround, 5, 5, 5, 1, 6},
        {"a flipped tile no layer shows, in a chunk's last cell", kGround, 15, 15, 2 | KOR_MAP_FLIP_H | KOR_MAP_FLIP_D, 1, 6},
        {"the solid tile", kGround, 33, 2, 7, 1, 6},
        // The chunk then shows what lies under the ground there: drawn live.
        {"no tile", kGround, 16, 16, 0, 1, 5},
        // An animated tile's chunk is drawn live from then on.
        {"an animated tile", kGround, 20, 3, 3, 1, 5},
        {"a big tile across two chunks", kBig, 15, 15, 14, 2, 6},
        {"a big tile in a chunk's first column", kBig, 16, 15, 13 | KOR_MAP_FLIP_V, 1, 6},
        {"a big tile across four chunks", kBig, 15, 16, 14 | KOR_MAP_FLIP_H, 4, 6},
        {"a big tile taken away from two chunks", kBig, 31, 15, 0, 2, 6},
        {"a faded tile", kFaded, 3, 4, 6 | KOR_MAP_FLIP_V, 1, 6},
        {"an animated faded tile", kFaded, 24, 20, 3, 1, 5},
        {"a tinted tile", kTinted, 30, 20, 16 | KOR_MAP_FLIP_D, 1, 6},
    };
    for (int bpp : {16, 32}) {
        ASSERT_NE(kor_test::open_display(320, 240, bpp), nullptr);
        for (const Edit& e : edits) {
            const std::string what = std::string(e.name) + " at " + std::to_string(bpp) + " bits";
            Layers l = start();
            KOR_Map map, fresh;
            std::string out;
            ASSERT_EQ(load(map, text(l), &out), 0) << out;
            std::vector<uint32_t>* cells[] = {&l.ground, &l.big, &l.faded, &l.tinted};
            (*cells[e.layer])[(size_t)e.cy * MW + e.cx] = e.gid;
            ASSERT_EQ(load(fresh, text(l), &out), 0) << out;
            fresh.cache_budget = 0;

            map.anim_time = 0;
            make_every_chunk(map);
            ASSERT_EQ(map.cacheBytes(), 6 * chunk_bytes()) << what;
            KOR_MapCollision walls;  // made before the tile is set
            ASSERT_EQ(walls.init(map, "solid", {"ground"}), 0);
            {
                kor_test::StdoutCapture log;
                ASSERT_EQ(map.setGid(e.layer, e.cx, e.cy, e.gid), 0) << what;
                EXPECT_EQ(log.finish(), "") << what;
            }
            EXPECT_EQ(map.cacheBytes(), (size_t)(6 - e.dropped) * chunk_bytes()) << what;
            const int wx = e.cx * T + 3, wy = e.cy * T + 5;
            EXPECT_EQ(map.gidAt(e.layer, wx, wy), e.gid) << what;
            EXPECT_EQ(map.solidAt(e.layer, "solid", wx, wy, 1, 1), fresh.solidAt(e.layer, "solid", wx, wy, 1, 1)) << what;
            KOR_MapCollision fresh_walls;
            ASSERT_EQ(fresh_walls.init(fresh, "solid", {"ground"}), 0);
            EXPECT_EQ(walls.solidAt(wx, wy), fresh_walls.solidAt(wx, wy)) << what;
            for (long time : {0L, 150L, 250L}) {
                map.anim_time = fresh.anim_time = time;
                for (auto& v : kViews)
                    EXPECT_SAME_PIXELS(shown_by(map, v[0], v[1]), shown_by(fresh, v[0], v[1]), SDL_GetVideoSurface())
                        << what << " at " << time << " ms, view " << v[0] << ", " << v[1];
            }
            // The chunks dropped are made again where they can be.
            make_every_chunk(map);
            EXPECT_EQ(map.cacheBytes(), (size_t)e.after * chunk_bytes()) << what;
            map.free();
            fresh.free();
        }
    }
}

TEST_F(MapEdit, ACallThatCannotSetTheTileSaysWhyAndChangesNothing)
{
    struct Bad {
        int layer;
        const char* name;  // by name when given
        int cx, cy;
        uint32_t gid;
        const char* line;
    };
    const Bad bad[] = {
        {99, NULL, 1, 1, 1, "*KOR_Map.setGid: ERROR no layer 99 (the map has 5)\n"},
        {-1, NULL, 1, 1, 1, "*KOR_Map.setGid: ERROR no layer -1 (the map has 5)\n"},
        {kObjects, NULL, 1, 1, 1, "*KOR_Map.setGid: ERROR layer 'things' is not a tile layer\n"},
        {kGround, NULL, -1, 0, 1, "*KOR_Map.setGid: ERROR cell (-1, 0) lies outside layer 'ground' (cells 0, 0 to 47, 31)\n"},
        {kGround, NULL, 48, 0, 1, "*KOR_Map.setGid: ERROR cell (48, 0) lies outside layer 'ground' (cells 0, 0 to 47, 31)\n"},
        {kGround, NULL, 0, 32, 1, "*KOR_Map.setGid: ERROR cell (0, 32) lies outside layer 'ground' (cells 0, 0 to 47, 31)\n"},
        {kGround, NULL, 3, 3, 1 | KOR_MAP_FLIP_HEX, "*KOR_Map.setGid: ERROR gid 268435457 carries the hexagonal rotation flag\n"},
        {kGround, NULL, 3, 3, 19, "*KOR_Map.setGid: ERROR tile id 19 lies beyond every tileset\n"},
        {0, "grund", 3, 3, 1, "*KOR_Map.setGid: Warning no layer is named 'grund'\n"},
    };
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, text(start()), &out), 0) << out;
    map.anim_time = 0;
    make_every_chunk(map);
    const std::vector<Uint32> before = shown_by(map, 30, 40);
    const size_t bytes = map.cacheBytes(), images = map.images.size();
    for (const Bad& b : bad) {
        kor_test::StdoutCapture log;
        const int status = b.name != NULL ? map.setGid(b.name, b.cx, b.cy, b.gid) : map.setGid(b.layer, b.cx, b.cy, b.gid);
        EXPECT_EQ(log.finish(), b.line);
        EXPECT_EQ(status, 1) << b.line;
    }
    EXPECT_EQ(map.cacheBytes(), bytes);
    EXPECT_EQ(map.images.size(), images);
    EXPECT_EQ(map.gidAt(kGround, 3 * T, 3 * T), start().ground[3 * MW + 3]);
    EXPECT_SAME_PIXELS(shown_by(map, 30, 40), before, SDL_GetVideoSurface());
    // By name, a layer that is one.
    EXPECT_EQ(map.setGid("big", 3, 3, 13), 0);
    EXPECT_EQ(map.gidAt(kBig, 3 * T, 3 * T), 13u);
    map.free();
}

TEST_F(MapEdit, TilesMadeAtRunTimeCountAgainstTheMapsPixelLimit)
{
    // One tile of 2048 x 2048: decoded and converted it takes a quarter of
    // the map's pixels; each flipped copy an eighth. Copies come until the
    // limit, which the call that reaches it names; the map is then as it
    // was, and the tiles it shows can still be set.
    ASSERT_TRUE(Image(2048, 2048, {30, 60, 90}).save_png(dir.file("huge.png")));
    const std::string text = map_head(2, 1, 2048, 2048) + tileset(1, "huge", "huge.png", 2048, 2048, 2048, 2048) +
                             layer(1, "ground", 2, 1, {1, 1}) + "</map>\n";
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, text, &out), 0) << out;
    const uint32_t flips[] = {KOR_MAP_FLIP_H, KOR_MAP_FLIP_V, KOR_MAP_FLIP_D, KOR_MAP_FLIP_H | KOR_MAP_FLIP_V,
                              KOR_MAP_FLIP_H | KOR_MAP_FLIP_D, KOR_MAP_FLIP_V | KOR_MAP_FLIP_D,
                              KOR_MAP_FLIP_H | KOR_MAP_FLIP_V | KOR_MAP_FLIP_D};
    size_t made = 0, images = map.images.size();
    std::string line;
    for (uint32_t f : flips) {
        kor_test::StdoutCapture log;
        const int status = map.setGid(0, 1, 0, 1 | f);
        line = log.finish();
        if (status != 0) break;
        made++;
        images = map.images.size();
    }
    EXPECT_EQ(made, 5u);
    EXPECT_EQ(line, "*KOR_Map.setGid: ERROR " + dir.file("m.tmx") +
                        ": its tiles' images come to more than 33554432 pixels\n");
    EXPECT_EQ(map.images.size(), images);
    EXPECT_EQ(map.gidAt(0, 2048, 0), 1 | flips[made - 1]);
    EXPECT_EQ(map.setGid(0, 1, 0, 1 | KOR_MAP_FLIP_H), 0);
    EXPECT_EQ(map.setGid(0, 0, 0, 1), 0);
    // drawTile names itself, once for a tile it cannot make.
    SDL_Surface* s = SDL_GetVideoSurface();
    for (int i = 0; i < 2; i++) {
        kor_test::StdoutCapture log;
        map.drawTile(1 | flips[6], s, 0, 0);
        const std::string said = log.finish();
        if (i == 0) EXPECT_THAT(said, StartsWith("*KOR_Map.drawTile: ERROR "));
        else EXPECT_EQ(said, "");
    }
    map.free();
}

}  // namespace
