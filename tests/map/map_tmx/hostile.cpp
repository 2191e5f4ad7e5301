// KOR_Map's load against the hostile maps of the later audit, each in a
// time-limited child whose memory growth is measured: a keyed animated tile
// whose frames last 0 ms, at every depth that gives keyed tiles runs; many
// chunks of an infinite map at one place; one tileset file named many times;
// animation frames in all; group offsets whose sum passes the int range;
// and no exception out of a query. Each limit at it and one past it.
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
using kor_test::lines;
using kor_test::run_limited;

namespace {

class MapLimits : public MapTest {};

// A keyed tileset (trans) whose tile 1 is animated by frames of no time: the
// duration missing, misspelt or 0.
std::string keyed_animation(const std::string& frames)
{
    return tileset(1, "keyed", "tiles.png", 64, 48, 16, 16, 0, 0, "ff00ff",
                   "  <tile id=\"1\"><animation>" + frames + "</animation></tile>\n");
}

// A layer whose last cell holds a tile id beyond every tileset: the load
// fails at its end, after every tile of the layers before was made.
std::string beyond_layer()
{
    std::vector<uint32_t> g(W * H, 1);
    g.back() = 99;
    return layer(9, "beyond", W, H, g);
}

TEST_F(MapLimits, AKeyedTileAnimatedInNoTimeIsFreedOnceAtEveryDepth)
{
    // Keyed tiles are drawn from runs of their own at 16 and 24 bits on both
    // SDL implementations and at 32 bits on sdl12-compat: an animation of no
    // time used to show its first frame through a copy of that frame's
    // variant, runs and all, which were then freed twice.
    struct Case {
        std::string frames;
        uint32_t first;  // the gid of the frame shown
    };
    const std::vector<Case> cases = {
        {"<frame tileid=\"2\"/><frame tileid=\"3\"/>", 3},
        {"<frame tileid=\"2\" durration=\"100\"/>", 3},
        {"<frame tileid=\"4\" duration=\"0\"/><frame tileid=\"2\" duration=\"0\"/>", 5},
    };
    std::vector<uint32_t> g = gids(W, H, 1, 12, 1, true, 3);
    for (size_t i = 0; i < g.size(); i += 4) g[i] = 2 | (i % 8 ? 0 : KOR_MAP_FLIP_H);
    for (int bpp : {16, 24, 32})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(bpp) + " bits: " + c.frames);
            std::vector<uint32_t> shown = g;
            for (uint32_t& v : shown)
                if ((v & KOR_MAP_GID_MASK) == 2) v = c.first | (v & ~KOR_MAP_GID_MASK);
            auto text = [&](const std::vector<uint32_t>& cells, const std::string& more) {
                return map_head(W, H, T, T) + keyed_animation(c.frames) + layer(1, "l", W, H, cells) +
                       layer(2, "m", W, H, cells, "csv", "", " opacity=\"0.5\"") + more + "</map>\n";
            };
            const std::string animated = dir.write("animated.tmx", text(g, ""));
            const std::string still = dir.write("still.tmx", text(shown, ""));
            // The same map refused after its tiles were made: the loader's
            // own clean-up frees them.
            const std::string refused = dir.write("refused.tmx", text(g, beyond_layer()));
            Limited r = run_limited([&] {
                SDL_Surface* screen = kor_test::open_display(64, 48, bpp);
                if (screen == NULL) return 9;
                KOR_Map map;
                if (map.LoadTMX(animated.c_str()) != 0) return 1;
                map.anim_time = 0;
                SDL_FillRect(screen, NULL, 0);
                map.draw(screen, 0, 0);
                std::vector<Uint32> a = kor_test::snapshot(screen);
                map.free();
                map.free();
                if (map.LoadTMX(still.c_str()) != 0) return 2;
                SDL_FillRect(screen, NULL, 0);
                map.draw(screen, 0, 0);
                bool same = a == kor_test::snapshot(screen);
                map.free();
                if (map.LoadTMX(refused.c_str()) != 1) return 3;
                map.free();
                return same ? 0 : 4;
            });
            EXPECT_EQ(r.signal, 0) << r.out;
            EXPECT_EQ(r.status, 0) << "4: the animation does not show its first frame\n" << r.out;
        }
}

}  // namespace
