// The composite of a map's static layers (map_chunks): a map drawn through
// it shows the pixels of the same map drawn live (cache_budget 0) for every
// kind of layer around, under and over the composited ones, at 16 and 32
// bits and over a scroll that leaves the map on every side; its memory
// stays within the budget; and a change of what the layers' draws read
// shows on the next draw.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "internal/map_cache.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_tmx.h"
#include "map_fixture.h"

using namespace map_fixture;

namespace {

// The maps of these tests: several chunks wide and high.
const int MW = 40, MH = 30;

class MapChunks : public MapTest {
protected:
    // The bytes of one chunk on the display open now.
    size_t chunk_bytes() const
    {
        return (size_t)KOR_MAP_CHUNK_SIDE * KOR_MAP_CHUNK_SIDE * SDL_GetVideoSurface()->format->BytesPerPixel;
    }

    // Loads text twice: cached with the default budget, live with none.
    void load_pair(const std::string& text, KOR_Map& cached, KOR_Map& live)
    {
        std::string out;
        ASSERT_EQ(load(cached, text, &out), 0) << out;
        ASSERT_EQ(load(live, text, &out), 0) << out;
        live.cache_budget = 0;
    }

    // The screen after map draws into it (over a pattern): the whole screen,
    // then a view inside it with a clip rectangle cutting into the view.
    std::vector<Uint32> shown_by(KOR_Map& map, int cx, int cy)
    {
        SDL_Surface* s = SDL_GetVideoSurface();
        kor_test::fill_pattern(s);
        map.draw(s, cx, cy);
        std::vector<Uint32> a = kor_test::snapshot(s);
        kor_test::fill_pattern(s);
        SDL_Rect clip = {20, 3, 250, 200};
        SDL_SetClipRect(s, &clip);
        SDL_Rect view = {11, 7, 290, 210};
        map.drawView(s, view, cx, cy);
        SDL_SetClipRect(s, NULL);
        std::vector<Uint32> b = kor_test::snapshot(s);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Expects the cached map to show what the live one shows at (cx, cy).
    void expect_same(KOR_Map& cached, KOR_Map& live, int cx, int cy, const std::string& what)
    {
        SDL_Surface* s = SDL_GetVideoSurface();
        std::vector<Uint32> a = shown_by(cached, cx, cy), b = shown_by(live, cx, cy);
        // The snapshots are two screens' worth: compared a screen at a time.
        const size_t n = a.size() / 2;
        EXPECT_SAME_PIXELS(std::vector<Uint32>(a.begin(), a.begin() + n), std::vector<Uint32>(b.begin(), b.begin() + n), s)
            << what << ": draw at " << cx << ", " << cy;
        EXPECT_SAME_PIXELS(std::vector<Uint32>(a.begin() + n, a.end()), std::vector<Uint32>(b.begin() + n, b.end()), s)
            << what << ": drawView at " << cx << ", " << cy;
    }

public:
    // Opaque tiles (no colour keyed), keyed big tiles, alpha tiles.
    std::string tiles(const std::string& inner = "") { return tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", inner); }
    std::string big(const std::string& inner = "") { return tileset(13, "big", "big.png", 48, 32, 24, 32, 0, 0, "ff00ff", inner); }
    std::string glass() { return tileset(15, "alpha", "alpha.png", 32, 32, 16, 16); }
    // Opaque ground on every cell, keyed big tiles, alpha tiles with flips.
    std::vector<uint32_t> ground(int seed = 1) { return gids(MW, MH, 1, 12, seed, false, 0); }
    std::vector<uint32_t> bigs(int seed = 3) { return gids(MW, MH, 13, 2, seed, false, 3); }
    std::vector<uint32_t> glassy(int seed = 2) { return gids(MW, MH, 15, 4, seed, true, 2); }
    // An n x n map: opaque ground on every cell and alpha tiles over it,
    // the layers under given first.
    std::string ground_and_glass(int n, const std::string& under = "")
    {
        return map_head(n, n, T, T) + tiles() + glass() + under + layer(1, "ground", n, n, gids(n, n, 1, 12, 1, false, 0)) +
               layer(2, "glass", n, n, gids(n, n, 15, 4, 2, true, 2)) + "</map>\n";
    }
};

// Camera positions of a scroll: before the map, across it one pixel and
// one chunk at a time, at its far edge and past it.
const int kScroll[][2] = {{-400, -300}, {-37, -21}, {0, 0},     {1, 0},     {2, 1},     {97, 55},  {255, 255},
                          {256, 256},   {257, 3},   {330, 241}, {319, 239}, {600, 470}, {700, 500}, {5000, -5000}};

struct Case {
    const char* name;
    std::function<std::string(MapChunks&)> text;
    bool composited;  // some chunk is composited (the others' cells leave what lies under them, or animate)
};

TEST_F(MapChunks, TheCompositeShowsTheLiveDrawsPixelsForEveryKindOfLayer)
{
    const std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                             "<frame tileid=\"7\" duration=\"100\"/></animation></tile>\n";
    std::vector<Case> cases = {
        {"opaque_keyed_alpha",
         [](MapChunks& t) {
             return map_head(MW, MH, T, T) + t.tiles() + t.big() + t.glass() + layer(1, "ground", MW, MH, t.ground()) +
                    layer(2, "big", MW, MH, t.bigs(), "base64", "zlib") + layer(3, "glass", MW, MH, t.glassy()) + "</map>\n";
         },
         true},
        {"holes_everywhere",
         [](MapChunks& t) {
             return map_head(MW, MH, T, T) + t.tiles() + t.big() + layer(1, "ground", MW, MH, gids(MW, MH, 1, 12, 1)) +
                    layer(2, "big", MW, MH, t.bigs()) + "</map>\n";
         },
         false},
        {"hidden_layer_between",
         [](MapChunks& t) {
             return map_head(MW, MH, T, T) + t.tiles() + t.glass() + layer(1, "ground", MW, MH, t.ground()) +
                    layer(2, "hidden", MW, MH, t.ground(9), "csv", "", " visible=\"0\"") +
                    layer(3, "glass", MW, MH, t.glassy()) + "</map>\n";
         },
         true},
        {"animated_tiles_in_one_corner",
         [&anim](MapChunks& t) {
             // Tile 2 animates: the ground never shows it, the layer over
             // the ground only in the cells of the top-left chunk.
             std::vector<uint32_t> g = t.ground(), water((size_t)MW * MH, 0);
             for (uint32_t& v : g)
                 if (v == 3) v = 1;
             for (int y = 0; y < 12; y++)
                 for (int x = 0; x < 12; x++)
                     if ((x + y) % 3 == 0) water[(size_t)y * MW + x] = 3;
             return map_head(MW, MH, T, T) + t.tiles(anim) + t.glass() + layer(1, "ground", MW, MH, g) +
                    layer(2, "water", MW, MH, water) + layer(3, "glass", MW, MH, t.glassy()) + "</map>\n";
         },
         true},
        {"offset_layers_in_the_run",
         [](MapChunks& t) {
             return map_head(MW, MH, T, T) + t.tiles() + t.big() + t.glass() + layer(1, "ground", MW, MH, t.ground()) +
                    layer(2, "big", MW, MH, t.bigs(), "csv", "", " offsetx=\"-7\" offsety=\"11\"") +
                    layer(3, "glass", MW, MH, t.glassy(), "csv", "", " offsetx=\"5\" offsety=\"-3\"") + "</map>\n";
         },
         true},
        {"parallax_and_image_layers_under_and_over",
         [](MapChunks& t) {
             // The ground has holes right of cell 20 only: the layers under
             // the run show there.
             std::vector<uint32_t> g = t.ground(), holes = gids(MW, MH, 1, 12, 4);
             for (int y = 0; y < MH; y++)
                 for (int x = 20; x < MW; x++) g[(size_t)y * MW + x] = holes[(size_t)y * MW + x];
             return map_head(MW, MH, T, T) + t.tiles() + t.big() + t.glass() +
                    " <imagelayer id=\"7\" name=\"back\" repeatx=\"1\" repeaty=\"1\">\n"
                    "  <image source=\"alpha.png\" width=\"32\" height=\"32\"/>\n </imagelayer>\n" +
                    layer(1, "far", MW, MH, t.ground(5), "csv", "", " parallaxx=\"0.5\" parallaxy=\"0.25\"") +
                    layer(2, "ground", MW, MH, g) + layer(3, "glass", MW, MH, t.glassy()) +
                    layer(4, "near", MW, MH, t.bigs(8), "csv", "", " parallaxx=\"2\" parallaxy=\"1.5\"") + "</map>\n";
         },
         true},
        {"tile_objects_between_layers",
         [](MapChunks& t) {
             std::string objs;
             for (int i = 0; i < 12; i++)
                 objs += "  <object id=\"" + std::to_string(i + 1) + "\" gid=\"" + std::to_string(i % 2 ? 14 : 16) +
                         "\" x=\"" + std::to_string(i * 53 - 20) + "\" y=\"" + std::to_string(i * 41 + 7) + "\"/>\n";
             return map_head(MW, MH, T, T) + t.tiles() + t.big() + t.glass() + layer(1, "ground", MW, MH, t.ground()) +
                    " <objectgroup id=\"5\" name=\"things\">\n" + objs + " </objectgroup>\n" +
                    layer(3, "glass", MW, MH, t.glassy()) + "</map>\n";
         },
         true},
        {"left_up_with_tile_offsets",
         [](MapChunks& t) {
             std::string text = map_head(MW, MH, T, T) + t.tiles() + t.big("  <tileoffset x=\"3\" y=\"-2\"/>\n") +
                                layer(1, "ground", MW, MH, t.ground()) + layer(2, "big", MW, MH, t.bigs()) + "</map>\n";
             text.replace(text.find("right-down"), 10, "left-up");
             return text;
         },
         true},
        {"infinite_with_chunks_left_of_and_above_0",
         [](MapChunks& t) {
             std::string head = map_head(0, 0, T, T);
             head.replace(head.find("infinite=\"0\""), 12, "infinite=\"1\"");
             std::string chunks;
             const int at[][2] = {{-32, -16}, {-16, -16}, {0, -16}, {-32, 0}, {-16, 0}, {0, 0}, {16, 0}};
             int seed = 30;
             for (auto& p : at)
                 chunks += "   <chunk x=\"" + std::to_string(p[0]) + "\" y=\"" + std::to_string(p[1]) +
                           "\" width=\"16\" height=\"16\">" +
                           kor_support::tmx_data_text(gids(16, 16, 1, 12, seed++, false, 0), 16, "base64", "zlib") +
                           "</chunk>\n";
             return head + t.tiles() + " <layer id=\"1\" name=\"ground\" width=\"48\" height=\"32\">\n"
                                       "  <data encoding=\"base64\" compression=\"zlib\">\n" +
                    chunks + "  </data>\n </layer>\n</map>\n";
         },
         true},
    };
    for (int bpp : {16, 32}) {
        ASSERT_NE(kor_test::open_display(320, 240, bpp), nullptr);
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + " at " + std::to_string(bpp) + " bits";
            KOR_Map cached, live;
            load_pair(c.text(*this), cached, live);
            for (long time : {0L, 150L, 260L}) {
                cached.anim_time = live.anim_time = time;
                for (auto& p : kScroll) expect_same(cached, live, p[0], p[1], what);
                // And back, over the chunks made on the way.
                for (int i = (int)(sizeof kScroll / sizeof kScroll[0]) - 1; i >= 0; i -= 3)
                    expect_same(cached, live, kScroll[i][0] + 1, kScroll[i][1], what);
            }
            if (c.composited) {
                EXPECT_GT(cached.cacheBytes(), 0u) << what;
            }
            EXPECT_LE(cached.cacheBytes(), (size_t)cached.cache_budget) << what;
            EXPECT_EQ(live.cacheBytes(), 0u) << what;
            cached.free();
            live.free();
        }
    }
}

TEST_F(MapChunks, ChunksTheMapCoversInPartAreCompositedWhereItCoversThem)
{
    // A map of 20 x 20 cells of 16 pixels: one whole chunk and three that
    // it covers in part, over an image layer that shows beyond the map; a
    // view over all four, and one over the map's far corner.
    const int N = 20;
    for (int bpp : {16, 32}) {
        ASSERT_NE(kor_test::open_display(320, 240, bpp), nullptr);
        KOR_Map cached, live;
        load_pair(ground_and_glass(N, " <imagelayer id=\"7\" name=\"back\" repeatx=\"1\" repeaty=\"1\">\n"
                                      "  <image source=\"alpha.png\" width=\"32\" height=\"32\"/>\n </imagelayer>\n"),
                  cached, live);
        for (auto& p : {std::make_pair(100, 150), std::make_pair(200, 250), std::make_pair(150, 100)})
            expect_same(cached, live, p.first, p.second, "at " + std::to_string(bpp) + " bits");
        EXPECT_EQ(cached.cacheBytes(), 4 * chunk_bytes());
        cached.free();
        live.free();
    }
}

TEST_F(MapChunks, MemoryStaysWithinTheBudgetAndABudgetSmallerThanAViewDrawsLive)
{
    // A map of 7 x 7 chunks scrolled over in steps that cross chunks'
    // edges: a view of 320 x 240 shows at most 3 x 2 of them.
    const int N = 100;
    for (int bpp : {16, 32}) {
        ASSERT_NE(kor_test::open_display(320, 240, bpp), nullptr);
        const std::string text = ground_and_glass(N);
        struct Budget {
            long chunks;    // the budget in chunks
            bool kept;      // the composite keeps chunks (5: only for views of 4 chunks or fewer)
        };
        for (const Budget& b : {Budget{1, false}, Budget{5, true}, Budget{6, true}, Budget{9, true}, Budget{40, true}}) {
            const std::string what = std::to_string(b.chunks) + " chunks at " + std::to_string(bpp) + " bits";
            KOR_Map cached, live;
            load_pair(text, cached, live);
            cached.cache_budget = b.chunks * (long)chunk_bytes();
            size_t most = 0;
            for (int step = 0; step < 40; step++) {
                const int cx = -50 + step * 47, cy = -30 + (step * 131) % (N * T);
                if (step % 4 == 0) expect_same(cached, live, cx, cy, what);
                else cached.draw(SDL_GetVideoSurface(), cx, cy);
                ASSERT_LE(cached.cacheBytes(), (size_t)cached.cache_budget) << what << " at step " << step;
                most = std::max(most, cached.cacheBytes());
            }
            if (b.kept) EXPECT_GT(most, 0u) << what;
            else EXPECT_EQ(most, 0u) << what;
            // A budget lowered below what the composite holds gives it back
            // on the next draw, which shows the same pixels.
            cached.cache_budget = (long)chunk_bytes();
            expect_same(cached, live, 100, 100, what + ", lowered");
            EXPECT_EQ(cached.cacheBytes(), 0u) << what;
            cached.cache_budget = 0;
            expect_same(cached, live, 3, 9, what + ", none");
            EXPECT_EQ(cached.cacheBytes(), 0u) << what;
            cached.free();
            live.free();
        }
    }
}

// Not in the address sanitizer's build: its quarantine keeps the dropped
// chunks resident, so the process's size says nothing of the composite's
// there (the budget's count is checked there by the test above).
#ifndef __SANITIZE_ADDRESS__
TEST_F(MapChunks, TheProcessHoldsNoMoreThanTheBudgetForTheComposite)
{
    // The resident memory a scroll over a map of 13 x 13 chunks (42 MiB of
    // them at 32 bits) adds to that of its load and first draw, each in a
    // child of its own: within a budget of 16 chunks and a margin, and far
    // more with a budget that holds them all, so that the measure sees it.
    const int N = 200;
    const std::string path = dir.write("big.tmx", map_head(N, N, T, T) + tiles() +
                                                      layer(1, "ground", N, N, gids(N, N, 1, 12, 1, false, 0)) + "</map>\n");
    auto grown_kb = [&](long budget, bool scroll) {
        kor_test::Limited r = kor_test::run_limited([&] {
            KOR_Map map;
            if (map.LoadTMX(path.c_str()) != 0) return 1;
            map.cache_budget = budget;
            SDL_Surface* s = SDL_GetVideoSurface();
            map.draw(s, 0, 0);
            if (scroll)
                for (int y = 0; y < N * T; y += 200)
                    for (int x = 0; x < N * T; x += 250) map.draw(s, x, y);
            const bool within = map.cacheBytes() <= (size_t)budget;
            map.free();
            return within ? 0 : 2;
        });
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        return r.grown_kb;
    };
    const long budget = 16 * (long)chunk_bytes(), margin_kb = 1024 + budget / 1024 / 10;
    const long first_draw = grown_kb(budget, false);
    const long bounded = grown_kb(budget, true) - first_draw;
    const long unbounded = grown_kb(64L << 20, true) - first_draw;
    EXPECT_LE(bounded, budget / 1024 + margin_kb);
    EXPECT_GT(unbounded, 2 * (budget / 1024 + margin_kb));
    printf("the composite's resident growth: %ld KiB within a budget of %ld KiB, %ld KiB with every chunk kept\n",
           bounded, budget / 1024, unbounded);
}
#endif

TEST_F(MapChunks, AChangeOfWhatTheLayersDrawsReadShowsOnTheNextDraw)
{
    // Each change is made to both maps after the cached one has made its
    // chunks; the next draw must show it as the live map does.
    struct Change {
        const char* name;
        std::function<void(KOR_Map&)> make;
    };
    const std::vector<Change> changes = {
        {"the glass layer hidden", [](KOR_Map& m) { m.layers[2].visible = false; }},
        {"the ground hidden", [](KOR_Map& m) { m.layers[0].visible = false; }},
        {"the glass layer moved", [](KOR_Map& m) { m.layers[2].offset_x += 3; }},
        {"the ground moved", [](KOR_Map& m) { m.layers[0].offset_y -= 5; }},
        {"the big tiles given a parallax", [](KOR_Map& m) { m.layers[1].parallax_x = 0.5; }},
        {"the render order", [](KOR_Map& m) { m.renderorder = 3; }},
        {"two layers swapped", [](KOR_Map& m) { std::swap(m.layers[1], m.layers[2]); }},
        {"a layer taken out", [](KOR_Map& m) { m.layers.erase(m.layers.begin() + 1); }},
    };
    const std::string text = map_head(MW, MH, T, T) + tiles() + big() + glass() + layer(1, "ground", MW, MH, ground()) +
                             layer(2, "big", MW, MH, bigs()) + layer(3, "glass", MW, MH, glassy()) + "</map>\n";
    for (const Change& c : changes) {
        ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
        KOR_Map cached, live;
        load_pair(text, cached, live);
        expect_same(cached, live, 40, 30, c.name);
        ASSERT_GT(cached.cacheBytes(), 0u) << c.name;
        c.make(cached);
        c.make(live);
        expect_same(cached, live, 40, 30, c.name);
        expect_same(cached, live, 41, 30, c.name);
        cached.free();
        live.free();
    }
    // A layer moved every draw: each draw shows where it is; once it stays
    // the composite holds chunks again.
    {
        ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
        KOR_Map cached, live;
        load_pair(text, cached, live);
        for (int i = 0; i < 20; i++) {
            cached.layers[2].offset_x = live.layers[2].offset_x = i;
            expect_same(cached, live, 40 + i, 30, "moved every draw, " + std::to_string(i));
        }
        for (int i = 0; i < 20; i++) expect_same(cached, live, 60 - i, 30, "staying, " + std::to_string(i));
        EXPECT_GT(cached.cacheBytes(), 0u);
        cached.free();
        live.free();
    }
    // The display's format: the chunks are made again in the new one.
    {
        KOR_Map cached, live;
        load_pair(text, cached, live);
        expect_same(cached, live, 40, 30, "32 bits");
        ASSERT_NE(kor_test::open_display(320, 240, 16), nullptr);
        expect_same(cached, live, 40, 30, "the display at 16 bits");
        EXPECT_LE(cached.cacheBytes(), 6 * chunk_bytes());
        EXPECT_GT(cached.cacheBytes(), 0u);
        cached.free();
        live.free();
    }
    // A target of another format than the display's is drawn live.
    {
        ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
        KOR_Map cached, live;
        load_pair(text, cached, live);
        SDL_Surface* a = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 150, 16, 0xF800, 0x07E0, 0x001F, 0);
        SDL_Surface* b = SDL_CreateRGBSurface(SDL_SWSURFACE, 200, 150, 16, 0xF800, 0x07E0, 0x001F, 0);
        cached.draw(a, 70, 20);
        live.draw(b, 70, 20);
        EXPECT_SAME_PIXELS(kor_test::snapshot(a), kor_test::snapshot(b), a);
        EXPECT_EQ(cached.cacheBytes(), 0u);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
        cached.free();
        live.free();
    }
}

}  // namespace
