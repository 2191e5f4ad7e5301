// KOR_Map's load against the hostile maps of the later audit, each in a
// time-limited child whose memory growth is measured: a keyed animated tile
// whose frames last 0 ms, at every depth that gives keyed tiles runs; many
// chunks of an infinite map at one place; one tileset file named many times;
// animation frames in all; group offsets whose sum passes the int range;
// and no exception out of a query. Each limit at it and one past it.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "support/tmx_writer.h"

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

// The resident size a case added, for the notes (docs/hostile-files.md).
void note(const char* what, const Limited& r)
{
    printf("[ resident ] %s: %ld KiB\n", what, r.grown_kb);
}

// An infinite map of one tile layer whose chunks, side x side cells each,
// all lie at (0, 0), in zstd.
std::string piled_chunks(int chunks, int side)
{
    std::vector<uint32_t> cells((size_t)side * side, 0);
    cells[0] = 1;
    const std::string one = kor_support::tmx_data_text(cells, side, "base64", "zstd");
    std::string head = map_head(0, 0, 16, 16);
    head.replace(head.find("infinite=\"0\""), 12, "infinite=\"1\"");
    std::string text = head + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                       " <layer id=\"1\" name=\"l\" width=\"16\" height=\"16\">\n  <data encoding=\"base64\" "
                       "compression=\"zstd\">\n";
    for (int i = 0; i < chunks; i++)
        text += "   <chunk x=\"0\" y=\"0\" width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) +
                "\">" + one + "</chunk>\n";
    return text + "  </data>\n </layer>\n</map>\n";
}

TEST_F(MapLimits, ChunksPiledAtOnePlaceCountEveryCellTheyInflate)
{
    // The audit's map: 12000 chunks of 256 x 256 at (0, 0) loaded after 38 s,
    // each inflated whole while the limits counted only their union.
    struct Case {
        int chunks, side;
        bool refused;
    } cases[] = {
        {4096, 64, false},  // 2^24 cells: the limit
        {4097, 64, true},   // one chunk more
        {12000, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunks) + " chunks of " + std::to_string(c.side));
        const std::string text = piled_chunks(c.chunks, c.side);
        const std::string path = dir.write("m.tmx", text);
        // The line of the chunk that passes the limit, before any is inflated.
        size_t at = 0;
        for (long k = 0; c.refused && k <= (1L << 24) / ((long)c.side * c.side); k++) at = text.find("<chunk", at + 1);
        ASSERT_NE(at, std::string::npos);
        const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + (long)at, '\n'));
        Limited r = run_limited([&] {
            KOR_Map map;
            int status = map.LoadTMX(path.c_str());
            bool right = status == 0 && map.width == c.side && map.gidAt(0, 0, 0) == 1;
            map.free();
            return status != 0 ? 1 : right ? 0 : 2;
        }, 20);
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.out;
        if (c.refused)
            EXPECT_EQ(lines(r.out), std::vector<std::string>{"*KOR_Map.LoadTMX: ERROR " + path + ":" + line +
                                                             ": the chunks of the map's layers hold more than "
                                                             "16777216 cells in all"});
        else
            note("2^24 chunk cells at one place", r);
        EXPECT_LT(r.grown_kb, 64 * 1024);
    }
}

// A tileset file of exactly size bytes: a grid of the tiles image, padded
// with a comment (which the parse keeps no node for).
std::string sized_tileset(size_t size)
{
    std::string head = "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilewidth=\"16\" tileheight=\"16\">"
                       "<image source=\"tiles.png\"/><!--";
    std::string tail = "--></tileset>\n";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// A map naming the tileset file in `names` (one a tileset, 12 gids apart).
std::string naming(const std::vector<std::string>& names)
{
    std::string text = map_head(4, 4, 16, 16);
    for (size_t i = 0; i < names.size(); i++)
        text += " <tileset firstgid=\"" + std::to_string(1 + 12 * i) + "\" source=\"" + names[i] + "\"/>\n";
    std::vector<uint32_t> g(16, 1);
    g[5] = (uint32_t)(1 + 12 * (names.size() - 1));
    return text + layer(1, "l", 4, 4, g) + "</map>\n";
}

TEST_F(MapLimits, ATilesetFileNamedManyTimesIsReadOnceAndCountedEachTime)
{
    // 8 MiB: named four times (by four paths that lead to it) the tileset
    // files come to the limit; a fifth is refused. Read once, the four cost
    // what one does.
    dir.write("t.tsx", sized_tileset(8u << 20));
    dir.mkdir("sub");
    ASSERT_EQ(symlink(dir.file("t.tsx").c_str(), dir.file("link.tsx").c_str()), 0);
    const std::vector<std::string> four = {"t.tsx", "./t.tsx", "sub/../t.tsx", "link.tsx"};
    std::vector<std::string> five = four;
    five.push_back("t.tsx");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int status;
    } cases[] = {{"named once", {"t.tsx"}, 0}, {"named four times", four, 0}, {"named five times", five, 1}};
    long once_kb = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("m.tmx", naming(c.names));
        Limited r = run_limited([&] {
            KOR_Map map;
            int status = map.LoadTMX(path.c_str());
            bool right = status == 0 && map.tilesets.size() == c.names.size() && map.gidAt(0, 16, 16) != 0;
            map.free();
            return status != 0 ? 1 : right ? 0 : 2;
        }, 20);
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.status == 1) {
            EXPECT_EQ(lines(r.out), std::vector<std::string>{
                "*KOR_Map.LoadTMX: ERROR " + path + ":7: tileset file '" + dir.file("t.tsx") +
                "' brings the tileset files to more than 33554432 bytes (a file counted each time it is named)"});
        } else if (c.names.size() == 1) {
            once_kb = r.grown_kb;
        } else {
            note("one 8 MiB tileset file named four times (32 MiB, the limit)", r);
            EXPECT_LT(r.grown_kb, once_kb + 4 * 1024) << "read once: no more than one copy of it";
        }
    }

    // The audit's map: a 31 MiB tileset file named 256 times took 63 MB a
    // reference; now the second reference ends the load.
    dir.write("big.tsx", sized_tileset(31u << 20));
    const std::string path = dir.write("m.tmx", naming(std::vector<std::string>(256, "big.tsx")));
    Limited r = run_limited([&] {
        KOR_Map map;
        return map.LoadTMX(path.c_str());
    }, 20);
    EXPECT_EQ(r.signal, 0) << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(path + ":4: tileset file '" + dir.file("big.tsx") + "' brings the tileset files to more than"),
              std::string::npos) << r.out;
    EXPECT_LT(r.grown_kb, 100 * 1024);
}

// A tileset of 512 tiles of 1 x 1 (grid.png): an animated tile 0 of frames
// frames, each showing tile 1 for 10 ms; and more tiles of 4096 frames each
// (no cell shows them), the last of more_frames.
std::string animated_tiles(int frames, int more_tiles = 0, int more_frames = 4096)
{
    std::string tiles = "  <tile id=\"0\"><animation>";
    for (int i = 0; i < frames; i++) tiles += "<frame tileid=\"1\" duration=\"10\"/>";
    tiles += "</animation></tile>\n";
    for (int t = 0; t < more_tiles; t++) {
        tiles += "  <tile id=\"" + std::to_string(2 + t) + "\"><animation>";
        for (int i = 0; i < (t + 1 == more_tiles ? more_frames : 4096); i++) tiles += "<frame tileid=\"1\"/>";
        tiles += "</animation></tile>\n";
    }
    return tileset(1, "grid", "grid.png", 32, 16, 1, 1, 0, 0, "", tiles);
}

TEST_F(MapLimits, AnimationFramesCountInAllAsReadAndAsDrawn)
{
    ASSERT_TRUE(tileset_image(32, 16, 1, 1, 0, 0).save_png(dir.file("grid.png")));
    // One animated tile of 4096 frames shown in `copies` ways (flips and
    // layer opacities): each copy lists the 4096 frames again. With the
    // tileset's own 4096, 255 copies come to the limit.
    auto shown = [](int copies) {
        std::string layers;
        for (int k = 0; k < (copies + 7) / 8; k++) {
            std::vector<uint32_t> g;
            for (int f = 0; f < 8; f++) g.push_back(8 * k + f < copies ? 1u | (uint32_t)f << 29 : 0u);
            char opacity[32];
            snprintf(opacity, sizeof opacity, " opacity=\"%.6f\"", (255 - k) / 255.0);
            layers += layer(k + 1, "l" + std::to_string(k), 8, 1, g, "csv", "", opacity);
        }
        return layers;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;  // "" when it loads
    } cases[] = {
        {"255 copies: the limit", map_head(8, 1, 16, 16) + animated_tiles(4096) + shown(255) + "</map>\n", ""},
        {"256 copies", map_head(8, 1, 16, 16) + animated_tiles(4096) + shown(256) + "</map>\n",
         ": its animated tiles, as drawn, list more than 1048576 animation frames"},
        {"256 tiles of 4096 frames: the limit", map_head(8, 1, 16, 16) + animated_tiles(4096, 255) + "</map>\n", ""},
        {"one frame more", map_head(8, 1, 16, 16) + animated_tiles(4096, 256, 1) + "</map>\n",
         ": more than 1048576 animation frames in all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("m.tmx", c.text);
        Limited r = run_limited([&] {
            KOR_Map map;
            int status = map.LoadTMX(path.c_str());
            if (status == 0) {
                map.anim_time = 12345;
                map.draw(screen, 0, 0);
            }
            map.free();
            return status;
        }, 30);
        EXPECT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, c.refusal.empty() ? 0 : 1) << r.out;
        if (!c.refusal.empty()) {
            ASSERT_EQ(lines(r.out).size(), 1u) << r.out;
            EXPECT_NE(r.out.find("*KOR_Map.LoadTMX: ERROR " + path), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
        } else {
            note(c.what, r);
        }
        EXPECT_LT(r.grown_kb, 256 * 1024);
    }
}

TEST_F(MapLimits, AnAnimationLastsAtMostTheIntRange)
{
    // Its frames' durations are added into the time it loops over.
    for (long long second : {(1LL << 30) - 1, 1LL << 30}) {
        SCOPED_TRACE(second);
        std::string anim = "  <tile id=\"0\"><animation><frame tileid=\"1\" duration=\"1073741824\"/><frame tileid=\"2\" "
                           "duration=\"" + std::to_string(second) + "\"/></animation></tile>\n";
        KOR_Map map;
        std::string out;
        int status = load(map, map_head(4, 4, 16, 16) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                                   layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1)) + "</map>\n", &out);
        if (second < (1LL << 30)) {
            EXPECT_EQ(status, 0) << out;
            map.anim_time = 2147483646;
            map.draw(screen, 0, 0);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.find(": tile 0's animation lasts more than 2147483647 ms"), std::string::npos) << out;
        }
        map.free();
    }
}

TEST_F(MapLimits, GroupOffsetsAreAddedWideAndRefusedPastTheIntRange)
{
    // 21 groups nested, each moved by the most an offset may be (1e8), and a
    // layer inside them: their sum at the int limits loads and draws, one
    // pixel past them is refused.
    struct Case {
        long long sign, layer_offset;
        bool refused;
    } cases[] = {{1, 47483647, false}, {1, 47483648, true}, {-1, 47483648, false}, {-1, 47483649, true}};
    for (const Case& c : cases) {
        const long long sum = c.sign * (2100000000LL + c.layer_offset);
        SCOPED_TRACE(sum);
        std::string text = map_head(4, 4, 16, 16) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16);
        for (int i = 0; i < 21; i++)
            text += " <group id=\"" + std::to_string(10 + i) + "\" name=\"g\" offsetx=\"" +
                    std::to_string(c.sign * 100000000) + "\" offsety=\"" + std::to_string(c.sign * 100000000) + "\">\n";
        text += layer(1, "l", 4, 4, std::vector<uint32_t>(16, 1), "csv", "",
                      " offsetx=\"" + std::to_string(c.sign * c.layer_offset) + "\"");
        for (int i = 0; i < 21; i++) text += " </group>\n";
        text += "</map>\n";
        KOR_Map map;
        std::string out;
        int status = load(map, text + "", &out);
        if (c.refused) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(out.find(": offsetx of layer 'l' and its groups' come to " + std::to_string(sum) +
                               " pixels, beyond the int range"), std::string::npos) << out;
            continue;
        }
        ASSERT_EQ(status, 0) << out;
        ASSERT_EQ(map.layers.size(), 1u);
        EXPECT_EQ(map.layers[0].offset_x, (int)sum);
        EXPECT_EQ(map.layers[0].offset_y, (int)(c.sign * 2100000000LL));
        // Drawn and asked for where the layer lies, at the int limits.
        const int x = c.sign > 0 ? INT_MAX - 63 : INT_MIN, y = c.sign > 0 ? 2100000000 : -2100000000;
        SDL_FillRect(screen, NULL, 0);
        map.draw(screen, x, y);
        EXPECT_EQ(map.gidAt(0, (int)sum, y), 1u);
        EXPECT_TRUE(map.tileAt(0, (int)sum, y) == NULL);
        map.solidAt(-1, "solid", x, y, INT_MAX, INT_MAX);
        map.free();
    }
}

}  // namespace
