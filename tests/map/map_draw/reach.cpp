// How far a draw looks for tiles: only the cells whose tiles can reach into
// the view are visited, however far a tileset's offset moves its tiles from
// their cells, so a draw's time follows the view and not the layer; and the
// camera's conversions at the int limits.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;
using kor_test::Limited;
using kor_test::run_limited;

namespace {

class MapDrawReach : public MapTest {};

// A 16384 x 256 layer of a 1 x 1 grid (the most cells a layer holds), empty
// but for a few cells, whose tiles' offset puts them far up and left of
// their cells.
std::string far_offset_map(int ox, int oy, const std::vector<std::pair<int, int>>& cells)
{
    const int w = 16384, h = 256;
    std::vector<uint32_t> g((size_t)w * h, 0);
    for (auto& c : cells) g[(size_t)c.second * w + c.first] = 1 + (uint32_t)(&c - &cells[0]) % 12;
    return map_head(w, h, 1, 1) +
           tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "",
                   "  <tileoffset x=\"" + std::to_string(ox) + "\" y=\"" + std::to_string(oy) + "\"/>\n") +
           layer(1, "l", w, h, g, "base64", "zlib") + "</map>\n";
}

TEST_F(MapDrawReach, AFarTilesetOffsetDrawsOnlyTheTilesInView)
{
    // Tiles drawn 16000 pixels left of and 200 above their cells (a tile's
    // top-left corner lies 15 pixels above its 1-pixel cell): before, each
    // draw walked nearly the whole layer, 3.7 million cells, for a view of
    // 3072; 20000 draws then took minutes instead of a fraction of a second.
    const std::vector<std::pair<int, int>> cells = {{16010, 210}, {16050, 240}, {16030, 202}, {3, 3}};
    std::string path = dir.write("m.tmx", far_offset_map(-16000, -200 + 15, cells));
    Limited r = run_limited([&] {
        KOR_Map map;
        if (map.LoadTMX(path.c_str()) != 0) return 1;
        map.anim_time = 0;
        SDL_Surface* t = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 32, screen->format->Rmask,
                                              screen->format->Gmask, screen->format->Bmask, 0);
        for (int i = 0; i < 20000; i++) map.draw(t, 0, 0);
        // Each tile (16 x 16, placed at its cell's bottom-left corner) at its
        // cell moved by the offset; the tile of cell (3, 3) lies off the view.
        SDL_FillRect(t, NULL, 0);
        map.draw(t, 0, 0);
        int wrong = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                RGB want = {0, 0, 0};
                for (size_t k = 0; k < 3; k++) {
                    int tx = x - (cells[k].first - 16000), ty = y - (cells[k].second - 200);
                    if (tx >= 0 && ty >= 0 && tx < 16 && ty < 16) want = tile_pixel((int)k, tx, ty);
                }
                if (kor_test::rgb_at(t, x, y) != kor_test::shown(t, want)) wrong++;
            }
        SDL_FreeSurface(t);
        map.free();
        printf("%d pixels wrong\n", wrong);
        return wrong == 0 ? 0 : 2;
    }, 30);
    EXPECT_EQ(r.signal, 0) << "20000 draws did not end in 30 s\n" << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

TEST_F(MapDrawReach, TilesetsOfManyOffsetsAllDraw)
{
    // 20 tilesets, each offset 48 pixels further left: more places tiles
    // lie at than the draws keep apart (16), so the nearest are joined; each
    // tile still shows where its cell and its tileset's offset put it.
    const int count = 20, cols = 6 * count;
    std::string text = map_head(cols, 3, T, T);
    std::vector<uint32_t> g((size_t)cols * 3, 0);
    for (int k = 0; k < count; k++) {
        text += tileset(1 + 12 * k, "t" + std::to_string(k), "tiles.png", 64, 48, 16, 16, 0, 0, "",
                        "  <tileoffset x=\"" + std::to_string(-48 * k) + "\" y=\"0\"/>\n");
        g[(size_t)cols + 6 * k] = (uint32_t)(1 + 12 * k + k % 12);  // row 1, drawn at x = 96k - 48k
    }
    text += layer(1, "l", cols, 3, g) + "</map>\n";
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, text, &out), 0) << out;
    SDL_Surface* t = SDL_CreateRGBSurface(SDL_SWSURFACE, 48 * count, 48, 32, screen->format->Rmask,
                                          screen->format->Gmask, screen->format->Bmask, 0);
    for (int camera : {0, 7, -13}) {
        SCOPED_TRACE(camera);
        SDL_FillRect(t, NULL, 0);
        map.draw(t, camera, 0);
        int wrong = 0;
        for (int y = 0; y < t->h; y++)
            for (int x = 0; x < t->w; x++) {
                const int wx = x + camera, k = wx / 48, tx = wx - 48 * k, ty = y - 16;
                RGB want = {0, 0, 0};
                if (wx >= 0 && k < count && tx < 16 && ty >= 0 && ty < 16) want = tile_pixel(k % 12, tx, ty);
                if (kor_test::rgb_at(t, x, y) != kor_test::shown(t, want)) wrong++;
            }
        EXPECT_EQ(wrong, 0);
    }
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDrawReach, TheCameraHoldsItsConversionsAtTheIntLimits)
{
    // Each conversion adds or takes away two ints: done wide and held at the
    // int range, never wrapped (the sanitizers' build checks each).
    struct Case {
        int camera, pos;
        int screen, world;  // screenX(pos), worldX(pos)
    } cases[] = {
        {0, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MAX, INT_MAX, -1},
        {INT_MAX, INT_MIN, INT_MIN, -1},
        {INT_MAX, INT_MAX, 0, INT_MAX},
        {INT_MIN, INT_MIN, 0, INT_MIN},
        {-5, INT_MAX - 3, INT_MAX, INT_MAX - 8},
        {1, INT_MIN, INT_MIN, INT_MIN + 1},
        {100, 40, -60, 140},
    };
    for (const Case& c : cases) {
        KOR_Camera cam;
        cam.x = cam.y = c.camera;
        EXPECT_EQ(cam.screenX(c.pos), c.screen) << c.camera << ", " << c.pos;
        EXPECT_EQ(cam.screenY(c.pos), c.screen) << c.camera << ", " << c.pos;
        EXPECT_EQ(cam.worldX(c.pos), c.world) << c.camera << ", " << c.pos;
        EXPECT_EQ(cam.worldY(c.pos), c.world) << c.camera << ", " << c.pos;
    }
    // Following and clamping at the limits stay inside them too.
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);
    const int far[] = {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX};
    for (int v : far)
        for (int t : far) {
            KOR_Camera cam;
            cam.x = cam.y = v;
            cam.view_w = cam.view_h = v < 0 ? 0 : v;
            cam.dead_x = cam.dead_y = t;
            cam.dead_w = cam.dead_h = v;
            cam.follow(map, t, v, t, v);
            // The view stays inside the map: from its left edge to where the
            // view's right edge meets the map's (or its left edge, for a
            // view wider than the map).
            const long long right = std::max<long long>(map.bounds_x, (long long)map.bounds_x + map.bounds_w - cam.view_w);
            EXPECT_GE(cam.x, map.bounds_x) << v << ", " << t;
            EXPECT_LE(cam.x, right) << v << ", " << t;
            EXPECT_FALSE(cam.clamp(map)) << "follow clamped already";
        }
    map.free();
}
