// libFuzzer entry point for map files, in memory: each input is loaded as a
// TMX map (KOR_Map::LoadTMXMemory) whose tileset files and images lie in a
// directory made once (a grid tileset, an alpha one, a collection tile and a
// .tsx file), then, when it loads, drawn through a view at a few camera
// positions, layer by layer, with tiles of its own and tiles set at run
// time, and asked for tiles, solid rectangles, objects and collision (its
// collision layers, their shapes, moves through them). Every other input
// is loaded confined to that directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "kor_test.h"
#include "map/map_collide.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "video/video_image.h"

static kor_test::TempDir* g_dir = NULL;
static SDL_Surface* g_screen = NULL;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The display's depth from KOR_FUZZ_BPP (the fuzz stage's variants), 32
    // bits by default: keyed tiles are drawn from runs of their own at 16 and
    // 24 bits, and at 32 on sdl12-compat only.
    const char* bpp = getenv("KOR_FUZZ_BPP");
    g_screen = kor_test::open_display(64, 48, bpp != NULL ? atoi(bpp) : 32);  // dummy drivers
    if (g_screen == NULL) abort();
    g_dir = new kor_test::TempDir();
    atexit([] { delete g_dir; });
    kor_test::Image tiles(32, 32, {10, 20, 30});
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) tiles.set(x, y, {x * 8, y * 8, (x ^ y) * 8}, (x / 8) % 2 ? 255 : 100);
    if (!tiles.save_png(g_dir->file("t.png")) || !tiles.save_png_rgba(g_dir->file("a.png")))
        abort();
    g_dir->write("t.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\">"
                          "<image source=\"t.png\" trans=\"ff00ff\"/></tileset>\n");
    KOR_SetImageLimits(1024, 1024, 1L << 18);
    // The log would drown the fuzzer's own output (which goes to stderr).
    if (freopen("/dev/null", "w", stdout) == NULL) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KOR_Map map;
    map.confined = (size & 1) != 0;
    if (map.LoadTMXMemory((const char*)data, size, g_dir->path().c_str(), "fuzz.tmx") == 0) {
        SDL_Rect view = {3, 2, 50, 40};
        const int cams[][2] = {{0, 0}, {-7, 13}, {map.bounds_x + map.bounds_w - 20, map.bounds_y + map.bounds_h - 9}};
        for (auto& c : cams) {
            map.anim_time = c[0] & 0x3FF;
            map.drawView(g_screen, view, c[0], c[1]);
            for (size_t i = 0; i < map.layers.size(); i++) map.drawLayer(g_screen, view, (int)i, c[0], c[1]);
            (void)map.gidAt(0, c[0], c[1]);
            (void)map.tileAt((int)map.layers.size() - 1, c[1], c[0]);
            (void)map.solidAt(-1, "solid", c[0], c[1], 40, 40);
        }
        // Tiles set at run time (some refused), then drawn again through
        // the composite, whose chunks never pass the budget.
        for (size_t i = 0; i < map.layers.size() && i < 4; i++) {
            const KOR_MapLayer& l = map.layers[i];
            (void)map.setGid((int)i, l.x, l.y, 1u | KOR_MAP_FLIP_H);
            (void)map.setGid((int)i, l.x + l.width - 1, l.y + l.height / 2,
                             map.gidAt((int)i, map.bounds_x + 3, map.bounds_y + 3) ^ KOR_MAP_FLIP_V);
        }
        map.drawView(g_screen, view, -7, 13);
        if (map.cacheBytes() > (size_t)map.cache_budget) abort();
        (void)map.findObject("start", NULL);
        (void)map.findObjects(NULL, "enemy");
        (void)map.gidAt("ground", 3, 3);
        map.drawLayer(g_screen, view, "o", 2, 2);
        for (uint32_t gid : {1u, 2u | KOR_MAP_FLIP_H, 3u | KOR_MAP_FLIP_D, 17u | KOR_MAP_FLIP_V}) map.drawTile(gid, g_screen, 5, -3);
        // Collision: the map's own layers, asked and moved through.
        KOR_MapCollision walls;
        walls.init(map, "solid");
        (void)walls.solidsAt(KOR_Rect(map.bounds_x - 8, map.bounds_y - 8, 64, 64));
        (void)walls.move(KOR_Rect(map.bounds_x - 20, map.bounds_y + 3, 5, 7), 200, 37);
        (void)walls.move(KOR_Rect(map.bounds_x + 9, map.bounds_y + 9, 3, 3), -2000000000, 2000000000);
        KOR_Camera cam;
        cam.view_w = 50;
        cam.view_h = 40;
        cam.follow(map, 100, 100, 8, 8);
    }
    map.free();
    return 0;
}
