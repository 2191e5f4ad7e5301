// A map's draws (map_draw): drawing through views and cameras at every
// edge and corner, layer by layer, with sprites over it, and KOR_Camera.
// Whole maps against Tiled's own renderer, tmxrasterizer, are the tables of
// map_draw/ (tiled_oracle.h).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "engine/engine_clock.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "video/video_sprites.h"

using namespace map_fixture;
using kor_test::TempDir;

namespace {

class MapDraw : public MapTest {};
class Camera : public MapTest {};

// ---------------------------------------------------------------------------
// Drawing through views and cameras
// ---------------------------------------------------------------------------

// The whole map drawn once, with a border of black around it, as the
// reference every view is cut from.
struct Whole {
    int x0, y0, w, h;
    std::vector<Uint32> px;
    Uint32 at(int wx, int wy) const
    {
        int x = wx - x0, y = wy - y0;
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return px[(size_t)y * w + x];
    }
};

SDL_Surface* new_target(int w, int h)
{
    SDL_Surface* s = SDL_GetVideoSurface();
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, s->format->Rmask, s->format->Gmask, s->format->Bmask, 0);
}

Whole whole_map(KOR_Map& map)
{
    Whole r;
    const int border = 64;
    r.x0 = map.bounds_x - border;
    r.y0 = map.bounds_y - border;
    r.w = map.bounds_w + 2 * border;
    r.h = map.bounds_h + 2 * border;
    SDL_Surface* t = new_target(r.w, r.h);
    SDL_FillRect(t, NULL, 0);
    map.draw(t, r.x0, r.y0);
    r.px = kor_test::snapshot(t);
    SDL_FreeSurface(t);
    return r;
}

TEST_F(MapDraw, ViewsAtEveryEdgeAndCornerShowTheirPartOfTheWholeMap)
{
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, layered_map(), &out), 0) << out;
    map.anim_time = 0;
    Whole whole = whole_map(map);
    const int MW = W * T, MH = H * T, VW = 60, VH = 40;
    const int xs[] = {-VW - 5, -VW, -30, -1, 0, 3, 7, MW / 2 - 11, MW - VW - 1, MW - VW, MW - 30, MW - 1, MW, MW + 9};
    const int ys[] = {-VH - 3, -VH, -17, -1, 0, 5, MH / 2 + 3, MH - VH, MH - 10, MH - 1, MH, MH + 40};
    // The view lies inside a larger target whose pixels outside it must stay.
    SDL_Surface* t = new_target(100, 80);
    SDL_Rect view = {7, 5, VW, VH};
    for (int cy : ys)
        for (int cx : xs) {
            kor_test::fill_pattern(t);
            std::vector<Uint32> before = kor_test::snapshot(t);
            // What lies under the view is black first, so the map's empty cells show black as in the reference.
            SDL_Rect v = view;
            SDL_FillRect(t, &v, 0);
            map.drawView(t, view, cx, cy);
            std::vector<Uint32> after = kor_test::snapshot(t);
            int wrong = 0;
            std::string first;
            for (int y = 0; y < t->h; y++)
                for (int x = 0; x < t->w; x++) {
                    bool inside = x >= view.x && y >= view.y && x < view.x + VW && y < view.y + VH;
                    Uint32 want = inside ? whole.at(cx + x - view.x, cy + y - view.y) : before[(size_t)y * t->w + x];
                    if (after[(size_t)y * t->w + x] != want && wrong++ == 0)
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            EXPECT_EQ(wrong, 0) << "camera (" << cx << ", " << cy << "): first wrong pixel at " << first;
        }
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDraw, ClipRectangleAndFarCamerasAreHonoured)
{
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);
    map.anim_time = 0;
    Whole whole = whole_map(map);
    SDL_Surface* t = new_target(64, 48);
    SDL_Rect clip = {10, 6, 30, 20};
    SDL_SetClipRect(t, &clip);
    kor_test::fill_pattern(t);
    std::vector<Uint32> before = kor_test::snapshot(t);
    SDL_FillRect(t, NULL, 0);  // the clip rectangle only
    map.draw(t, 20, 12);
    std::vector<Uint32> after = kor_test::snapshot(t);
    for (int y = 0; y < t->h; y++)
        for (int x = 0; x < t->w; x++) {
            bool inside = x >= 10 && y >= 6 && x < 40 && y < 26;
            Uint32 want = inside ? whole.at(20 + x, 12 + y) : before[(size_t)y * t->w + x];
            ASSERT_EQ(after[(size_t)y * t->w + x], want) << "(" << x << ", " << y << ")";
        }
    // Cameras far beyond the 16-bit range draw nothing and do not wrap around.
    SDL_SetClipRect(t, NULL);
    SDL_FillRect(t, NULL, 0);
    const int far[][2] = {{70000, 0}, {-70000, 0}, {0, 65536}, {2147483000, -2147483000}, {-2147483647, 2147483647}};
    for (auto& c : far) map.draw(t, c[0], c[1]);
    for (Uint32 p : kor_test::snapshot(t)) ASSERT_EQ(p, 0u);
    map.draw(NULL, 0, 0);
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDraw, MapsWiderThanSixteenBitRectanglesDrawTheirFarEnd)
{
    // 2100 cells of 16 pixels: 33600 pixels, beyond SDL's signed 16-bit x.
    const int cols = 2100;
    std::vector<uint32_t> g((size_t)cols * 2, 1);
    g[(size_t)cols - 1] = 7;       // the last cell of the top row
    g[(size_t)2 * cols - 2] = 12;  // the one before the last of the bottom row
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, map_head(cols, 2, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                            layer(1, "l", cols, 2, g, "base64", "zstd") + "</map>\n", &out), 0) << out;
    EXPECT_EQ(map.bounds_w, 33600);
    EXPECT_EQ(map.gidAt(0, 33599, 0), 7u);
    EXPECT_EQ(map.gidAt(0, 33580, 31), 12u);
    KOR_Camera cam;
    cam.view_w = 64;
    cam.view_h = 32;
    cam.x = 40000;
    cam.clamp(map);
    EXPECT_EQ(cam.x, 33600 - 64);
    SDL_Surface* t = new_target(64, 32);
    SDL_FillRect(t, NULL, 0);
    map.draw(t, cam.x, cam.y);
    // Tile 6 (gid 7) at the view's right end, tile 11 (gid 12) below and left of it.
    EXPECT_EQ(kor_test::rgb_at(t, 48 + 3, 5), kor_test::shown(t, tile_pixel(6, 3, 5)));
    EXPECT_EQ(kor_test::rgb_at(t, 32 + 9, 16 + 2), kor_test::shown(t, tile_pixel(11, 9, 2)));
    EXPECT_EQ(kor_test::rgb_at(t, 5, 3), kor_test::shown(t, tile_pixel(0, 5, 3)));
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDraw, OneLayerAtATimeEqualsAllLayers)
{
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);
    map.anim_time = 0;
    SDL_Surface* a = new_target(90, 70);
    SDL_Surface* b = new_target(90, 70);
    SDL_Rect view = {0, 0, 90, 70};
    const int cams[][2] = {{0, 0}, {13, 29}, {-20, -20}, {W * T - 50, H * T - 30}};
    for (auto& c : cams) {
        SDL_FillRect(a, NULL, 0);
        SDL_FillRect(b, NULL, 0);
        map.drawView(a, view, c[0], c[1]);
        for (size_t i = 0; i < map.layers.size(); i++) map.drawLayer(b, view, (int)i, c[0], c[1]);
        EXPECT_SAME_PIXELS(kor_test::snapshot(a), kor_test::snapshot(b), a) << "all layers against one by one, camera " << c[0] << ", " << c[1];
    }
    // A hidden layer is left out of draw() but drawLayer() still draws it.
    map.layers[1].visible = false;
    SDL_FillRect(a, NULL, 0);
    SDL_FillRect(b, NULL, 0);
    map.drawView(a, view, 0, 0);
    map.drawLayer(b, view, 0, 0, 0);
    map.drawLayer(b, view, 2, 0, 0);
    EXPECT_SAME_PIXELS(kor_test::snapshot(a), kor_test::snapshot(b), a) << "draw against layers 0 and 2";
    map.drawLayer(b, view, 1, 0, 0);
    EXPECT_NE(kor_test::snapshot(a), kor_test::snapshot(b)) << "the hidden layer drawn on its own";
    map.drawLayer(b, view, -1, 0, 0);
    map.drawLayer(b, view, 99, 0, 0);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    map.free();
}

TEST_F(MapDraw, AnimatedTilesFollowTheClockAFrameLoopHolds)
{
    // Tile 2 shows tile 5 for 100 ms, then tile 7: drawn with the toolkit's
    // clock held (as KOR_Loop holds it at each frame's time) the map shows
    // what it shows at that fixed time, whatever SDL's own clock says.
    std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                       "<frame tileid=\"7\" duration=\"100\"/></animation></tile>\n";
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, map_head(2, 1, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                            layer(1, "l", 2, 1, {3, 3}) + "</map>\n", &out), 0) << out;
    SDL_Surface* t = new_target(32, 16);
    const Uint32 times[] = {0, 100, 101, 200, 201, 123456};
    for (Uint32 ms : times) {
        map.anim_time = (long)ms;
        SDL_FillRect(t, NULL, 0);
        map.draw(t, 0, 0);
        std::vector<Uint32> fixed = kor_test::snapshot(t);
        map.anim_time = -1;
        KOR_HoldTicks(1, ms);
        SDL_FillRect(t, NULL, 0);
        map.draw(t, 0, 0);
        KOR_HoldTicks(0, 0);
        EXPECT_SAME_PIXELS(fixed, kor_test::snapshot(t), t) << "held at " << ms << " ms";
    }
    KOR_HoldTicks(1, 100);
    SDL_FillRect(t, NULL, 0);
    map.draw(t, 0, 0);
    EXPECT_EQ(kor_test::rgb_at(t, 3, 5), kor_test::shown(t, tile_pixel(5, 3, 5))) << "100 ms: still the first frame";
    KOR_HoldTicks(1, 101);
    map.draw(t, 0, 0);
    KOR_HoldTicks(0, 0);
    EXPECT_EQ(kor_test::rgb_at(t, 3, 5), kor_test::shown(t, tile_pixel(7, 3, 5))) << "101 ms: the second";
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDraw, ParallaxLayersScrollByTheirFactorFromTheParallaxOrigin)
{
    // One tile (tile 6) at world x 32 on layers of several factors, the
    // parallax origin at x 10: a layer of factor f is drawn with the
    // camera at 10 + f * (camera - 10), to the nearest pixel.
    struct Case {
        const char* factor;
        int camera;
        int tile_x;  // where the tile's left edge lands on the target
    } cases[] = {
        {"1", 30, 2},      // with the map
        {"0.5", 30, 12},   // camera 20
        {"0.5", 31, 11},   // camera 20.5, to the nearest: 21
        {"0.5", -7, 30},   // camera 1.5: 2
        {"0", 30, 22},     // camera held at the origin
        {"0", -300, 22},
        {"-1", 30, 42},    // camera -10
        {"2", 12, 18},     // camera 14
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> g(8, 0);
        g[2] = 7;
        std::string text = map_head(8, 1, T, T, " parallaxoriginx=\"10\" parallaxoriginy=\"4\"") +
                           tileset(1, "tiles", "tiles.png", 64, 48, 16, 16) +
                           layer(1, "l", 8, 1, g, "csv", "",
                                 std::string(" parallaxx=\"") + c.factor + "\" parallaxy=\"" + c.factor + "\"");
        text += "</map>\n";
        KOR_Map map;
        std::string out;
        ASSERT_EQ(load(map, text, &out), 0) << out;
        EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
        EXPECT_EQ(map.parallax_origin_x, 10);
        SDL_Surface* t = new_target(80, 40);
        SDL_FillRect(t, NULL, 0);
        // The camera's y is the origin's: no vertical shift whatever the factor.
        map.draw(t, c.camera, 4);
        EXPECT_EQ(kor_test::rgb_at(t, c.tile_x + 3, 1), kor_test::shown(t, tile_pixel(6, 3, 5)))
            << "factor " << c.factor << ", camera " << c.camera;
        EXPECT_EQ(kor_test::rgb_at(t, c.tile_x, 1), kor_test::shown(t, tile_pixel(6, 0, 5))) << c.factor;
        EXPECT_EQ(kor_test::rgb_at(t, c.tile_x - 1, 1), kor_test::shown(t, {0, 0, 0})) << c.factor;
        // Queries stay in world pixels: parallax only moves the picture.
        EXPECT_EQ(map.gidAt(0, 33, 0), 7u);
        SDL_FreeSurface(t);
        map.free();
    }
}

TEST_F(MapDraw, DrawTileDrawsOneTileAsTheMapWouldAnywhere)
{
    // Each gid drawn on its own by drawTile equals the same gid in a cell of
    // a tile layer drawn with the cell's top-left corner at the same place:
    // flips (of tiles the map shows and of one it does not), an animation at
    // two times, a tile of a collection.
    std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                       "<frame tileid=\"7\" duration=\"100\"/></animation></tile>\n";
    const uint32_t shown[] = {1, 2 | KOR_MAP_FLIP_H, 4 | KOR_MAP_FLIP_D, 3};
    std::vector<uint32_t> g(shown, shown + 4);
    KOR_Map map;
    std::string out;
    ASSERT_EQ(load(map, map_head(4, 1, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "ff00ff", anim) +
                            layer(1, "l", 4, 1, g) + "</map>\n", &out), 0) << out;
    const uint32_t asked[] = {1, 2 | KOR_MAP_FLIP_H, 4 | KOR_MAP_FLIP_D, 3, 6 | KOR_MAP_FLIP_V | KOR_MAP_FLIP_H, 12};
    for (long time : {0L, 150L}) {
        map.anim_time = time;
        for (uint32_t gid : asked) {
            KOR_Map one;
            ASSERT_EQ(load(one, map_head(1, 1, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "ff00ff", anim) +
                                    layer(1, "l", 1, 1, {gid}) + "</map>\n"), 0);
            one.anim_time = time;
            SDL_Surface* a = new_target(40, 30);
            SDL_Surface* b = new_target(40, 30);
            SDL_FillRect(a, NULL, 0x204060);
            SDL_FillRect(b, NULL, 0x204060);
            map.drawTile(gid, a, 9, 7);
            one.draw(b, -9, -7);
            EXPECT_SAME_PIXELS(kor_test::snapshot(a), kor_test::snapshot(b), a) << "gid " << gid << " at " << time;
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
            one.free();
        }
    }
    // Nothing for no tile, one beyond every tileset, and no target.
    SDL_Surface* t = new_target(20, 20);
    SDL_FillRect(t, NULL, 0x123456);
    map.drawTile(0, t, 0, 0);
    map.drawTile(13, t, 0, 0);
    map.drawTile(1, NULL, 0, 0);
    for (Uint32 p : kor_test::snapshot(t)) ASSERT_EQ(p, 0x123456u);
    // Far off the target, and clipped by its clip rectangle.
    map.drawTile(1, t, -70000, 5);
    map.drawTile(1, t, 2147483000, 5);
    SDL_Rect clip = {4, 4, 3, 3};
    SDL_SetClipRect(t, &clip);
    map.drawTile(1, t, 0, 0);
    SDL_SetClipRect(t, NULL);
    EXPECT_EQ(kor_test::rgb_at(t, 5, 6), kor_test::shown(t, tile_pixel(0, 5, 6)));
    EXPECT_EQ(kor_test::pixel_at(t, 7, 6), 0x123456u);
    EXPECT_EQ(kor_test::pixel_at(t, 3, 6), 0x123456u);
    SDL_FreeSurface(t);
    map.free();
}

TEST_F(MapDraw, SpritesOverAStillCameraPutTheMapBackUnderThem)
{
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);
    map.anim_time = 0;
    Image ball(10, 10, {250, 250, 0});
    ball.set(0, 0, kMagenta);
    dir.mkdir("ball");
    ASSERT_TRUE(ball.save_png(dir.file("ball/b.png")));
    dir.write("ball/info", "FILES: 1\nb.png 100 255 0 255\n");
    KOR_SpriteBase set;
    kor_test::StdoutCapture quiet;
    ASSERT_EQ(set.init(dir.file("ball").c_str()), 0);
    quiet.finish();
    KOR_Sprite hero;
    hero.init(&set, screen);
    KOR_Camera cam;
    cam.view_w = 100;
    cam.view_h = 80;
    cam.dead_x = 30;
    cam.dead_y = 20;
    cam.dead_w = 40;
    cam.dead_h = 40;
    SDL_Rect view = {0, 0, 100, 80};
    // The world positions of the sprite: a still camera for the first three.
    const int path[][2] = {{40, 30}, {45, 35}, {50, 38}, {90, 60}, {130, 90}, {170, 120}};
    SDL_FillRect(screen, NULL, 0);
    cam.follow(map, path[0][0], path[0][1], 10, 10);
    map.drawView(screen, view, cam.x, cam.y);
    std::vector<Uint32> still = kor_test::snapshot(screen);
    for (auto& p : path) {
        hero.clearBG();
        if (cam.follow(map, p[0], p[1], 10, 10)) {
            map.drawView(screen, view, cam.x, cam.y);  // the camera moved: the whole view again
            still = kor_test::snapshot(screen);
        } else {
            EXPECT_SAME_PIXELS(still, kor_test::snapshot(screen), screen) << "the map restored, at " << p[0] << ", " << p[1];
        }
        hero.set(cam.screenX(p[0]), cam.screenY(p[1]));
        hero.updateBG();
        hero.draw();
        KOR_SpritePresent(screen, &hero, 1);
        EXPECT_EQ(kor_test::rgb_at(screen, cam.screenX(p[0]) + 5, cam.screenY(p[1]) + 5), kor_test::shown(screen, {250, 250, 0}));
    }
    hero.clearBG();
    EXPECT_SAME_PIXELS(still, kor_test::snapshot(screen), screen) << "the map restored at the end";
    EXPECT_GT(cam.x, 0) << "the camera moved on the way";
    hero.free();
    set.free();
    map.free();
}

TEST_F(Camera, FollowsWithADeadZoneAndStopsAtTheEdges)
{
    KOR_Map map;
    ASSERT_EQ(load(map, layered_map()), 0);  // 192 x 144 pixels
    KOR_Camera cam;
    cam.view_w = 100;
    cam.view_h = 60;
    cam.dead_x = 40;
    cam.dead_y = 20;
    cam.dead_w = 20;
    cam.dead_h = 20;
    struct Step {
        int tx, ty;     // the target's top-left (8 x 8)
        int cx, cy;     // the camera after follow
        bool moved;
        const char* why;
    } steps[] = {
        {45, 25, 0, 0, false, "inside the dead zone"},
        {52, 32, 0, 0, false, "touching its right and bottom edges"},
        {53, 33, 1, 1, true, "a pixel past them"},
        {90, 50, 38, 18, true, "far right and down"},
        {80, 45, 38, 18, false, "back inside"},
        {150, 120, 92, 84, true, "stops at the right and bottom edges (192 - 100, 144 - 60)"},
        {400, 400, 92, 84, false, "beyond the map: still stopped"},
        {60, 30, 20, 10, true, "left and up"},
        {-50, -50, 0, 0, true, "stops at the left and top edges"},
    };
    for (const Step& s : steps) {
        bool moved = cam.follow(map, s.tx, s.ty, 8, 8);
        EXPECT_EQ(cam.x, s.cx) << s.why;
        EXPECT_EQ(cam.y, s.cy) << s.why;
        EXPECT_EQ(moved, s.moved) << s.why;
    }
    EXPECT_EQ(cam.screenX(70), 70);
    cam.x = 30;
    cam.y = -5;
    EXPECT_EQ(cam.screenX(70), 40);
    EXPECT_EQ(cam.worldY(10), 5);
    EXPECT_TRUE(cam.clamp(map));
    EXPECT_EQ(cam.y, 0);

    // A map smaller than the view keeps its left and top edges at the view's.
    KOR_Camera wide;
    wide.view_w = 500;
    wide.view_h = 400;
    wide.x = 7;
    wide.y = -3;
    wide.clamp(map);
    EXPECT_EQ(wide.x, 0);
    EXPECT_EQ(wide.y, 0);
    map.free();
}

}  // namespace
