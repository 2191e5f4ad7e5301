// The comparison of MapDrawAgainstTiled (tiled_oracle.h): tmxrasterizer run
// on a case's map, its picture read over black, the toolkit's drawn over
// black, the two compared.
#include "tiled_oracle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL_image.h>

#include "map/map_draw.h"
#include "map/map_tmx.h"

using map_fixture::tileset;
using map_fixture::tileset_image;

namespace tiled_oracle {

namespace {

// Where tmxrasterizer is, or "" when this machine has none.
std::string rasterizer()
{
    const char* path = getenv("PATH");
    std::string dirs = path != NULL ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string f = dirs.substr(start, end - start) + "/tmxrasterizer";
        if (access(f.c_str(), X_OK) == 0) return f;
        start = end + 1;
    }
    return "";
}

// One pixel as both renderers leave it over black: RGB and the alpha the
// reference had (255 where the toolkit draws onto an opaque target).
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    std::vector<int> alpha;     // the reference's own alpha, 255 for the toolkit's
};

// Tiled's picture over black: tmxrasterizer writes a PNG with alpha where no
// tile was drawn (or a blend left some).
Picture tiled_picture(const std::string& png)
{
    Picture p;
    SDL_Surface* raw = IMG_Load(png.c_str());
    if (raw == NULL) return p;
    SDL_Surface* img = SDL_CreateRGBSurface(SDL_SWSURFACE, raw->w, raw->h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                            0xFF000000);
    SDL_SetAlpha(raw, 0, 255);
    SDL_BlitSurface(raw, NULL, img, NULL);
    SDL_FreeSurface(raw);
    p.w = img->w;
    p.h = img->h;
    for (int y = 0; y < img->h; y++)
        for (int x = 0; x < img->w; x++) {
            Uint32 v = *(Uint32*)((Uint8*)img->pixels + y * img->pitch + x * 4);
            int a = (int)(v >> 24);
            auto over_black = [a](int c) { return (c * a + 127) / 255; };
            p.rgb.push_back((uint32_t)(over_black((v >> 16) & 0xFF) << 16 | over_black((v >> 8) & 0xFF) << 8 |
                                       over_black(v & 0xFF)));
            p.alpha.push_back(a);
        }
    SDL_FreeSurface(img);
    return p;
}

// The toolkit's picture of the whole map: drawn onto a 32-bit black target
// of the map's world bounds with the camera at their top-left corner.
Picture our_picture(KOR_Map& map, int w, int h, int origin_x, int origin_y)
{
    Picture p;
    SDL_Surface* screen = SDL_GetVideoSurface();
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, screen->format->Rmask, screen->format->Gmask,
                                               screen->format->Bmask, 0);
    SDL_FillRect(target, NULL, 0);
    map.draw(target, origin_x, origin_y);
    // KOR_ORACLE_DUMP=DIR keeps the toolkit's picture as DIR/ours.bmp, to
    // be looked at beside tmxrasterizer's.
    if (const char* dump = getenv("KOR_ORACLE_DUMP")) SDL_SaveBMP(target, (std::string(dump) + "/ours.bmp").c_str());
    p.w = w;
    p.h = h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Uint8 r, g, b;
            SDL_GetRGB(kor_test::pixel_at(target, x, y), target->format, &r, &g, &b);
            p.rgb.push_back((uint32_t)(r << 16 | g << 8 | b));
            p.alpha.push_back(255);
        }
    SDL_FreeSurface(target);
    return p;
}

}  // namespace


void write_art(const TempDir& d, const std::string& sub)
{
    ASSERT_TRUE(tileset_image(4, 3, 16, 16, 0, 0).save_png(d.file(sub + "tiles.png")));
    ASSERT_TRUE(tileset_image(3, 2, 16, 16, 2, 1).save_png(d.file(sub + "spaced.png")));
    ASSERT_TRUE(tileset_image(2, 2, 16, 16, 0, 0, true).save_png_rgba(d.file(sub + "alpha.png")));
    ASSERT_TRUE(tileset_image(2, 1, 24, 32, 0, 0).save_png(d.file(sub + "big.png")));
    ASSERT_TRUE(tileset_image(3, 1, 8, 8, 0, 0).save_png(d.file(sub + "small.png")));
    ASSERT_TRUE(tileset_image(1, 1, 16, 16, 0, 0).save_png(d.file(sub + "c0.png")));
    ASSERT_TRUE(tileset_image(1, 1, 24, 40, 0, 0).save_png(d.file(sub + "c1.png")));
    ASSERT_TRUE(tileset_image(1, 1, 8, 8, 0, 0, true).save_png_rgba(d.file(sub + "c2.png")));
}

std::string tiles_tileset(int firstgid, const std::string& trans)
{
    return tileset(firstgid, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, trans);
}

std::string write(const TempDir& d, const std::string& name, const std::string& text)
{
    d.write(name, text);
    return name;
}

TEST_P(MapDrawAgainstTiled, WholeMapMatchesTmxrasterizerPixelForPixel)
{
    std::string tool = rasterizer();
    if (tool.empty()) GTEST_SKIP() << "tmxrasterizer (Debian package tiled, installed by tools/setup-deps) is not on PATH";
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    const MapCase& mc = GetParam();
    TempDir dir;
    write_art(dir);
    std::string name = mc.write(dir);
    ASSERT_FALSE(HasFailure());
    std::string path = dir.file(name), png = dir.file("tiled.png");

    std::vector<std::string> argv = {tool};
    for (const std::string& a : mc.args) argv.push_back(a);
    argv.push_back(path);
    argv.push_back(png);
    kor_test::RunResult run = kor_test::run_program(argv, {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", dir.path()}},
                                                    "", true);
    ASSERT_EQ(run.status, 0) << "tmxrasterizer failed: " << run.err;
    Picture theirs = tiled_picture(png);
    if (const char* dump = getenv("KOR_ORACLE_DUMP")) {
        for (const char* f : {"tiled.png", "m.tmx", "ours.tmx"}) {
            std::string bytes = kor_test::read_file(dir.file(f));
            if (FILE* out = fopen((std::string(dump) + "/" + f).c_str(), "wb")) {
                fwrite(bytes.data(), 1, bytes.size(), out);
                fclose(out);
            }
        }
    }
    ASSERT_GT(theirs.w, 0) << "tmxrasterizer wrote no readable image: " << run.err;

    KOR_Map map;
    kor_test::StdoutCapture log;
    // A case may give the toolkit a map of its own (ours.tmx): the same map
    // with what Tiled's picture would show and a game's does not (shape
    // objects, which tmxrasterizer outlines).
    std::string own = dir.file("ours.tmx");
    int status = map.LoadTMX(access(own.c_str(), R_OK) == 0 ? own.c_str() : path.c_str());
    std::string out = log.finish();
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    map.anim_time = mc.anim_time;
    // Tiled widens its picture by the layers' offsets: by the largest offset
    // to the right (down) on that side, and by the largest to the left (up)
    // on the other, where the map then starts.
    int left = 0, right = 0, up = 0, down = 0;
    for (const KOR_MapLayer& l : map.layers) {
        left = std::max(left, -l.offset_x);
        right = std::max(right, l.offset_x);
        up = std::max(up, -l.offset_y);
        down = std::max(down, l.offset_y);
    }
    ASSERT_EQ(theirs.w, map.bounds_w + left + right);
    ASSERT_EQ(theirs.h, map.bounds_h + up + down);
    Picture ours = our_picture(map, theirs.w, theirs.h, map.bounds_x - left, map.bounds_y - up);
    map.free();

    int differ = 0;
    std::string first;
    for (size_t i = 0; i < ours.rgb.size(); i++) {
        uint32_t a = ours.rgb[i], b = theirs.rgb[i];
        if (a == b) continue;
        int tol = (theirs.alpha[i] < 255 || mc.blend_tolerance > 0) ? mc.blend_tolerance : 0;
        int dr = abs((int)(a >> 16) - (int)(b >> 16)), dg = abs((int)((a >> 8) & 0xFF) - (int)((b >> 8) & 0xFF)),
            db = abs((int)(a & 0xFF) - (int)(b & 0xFF));
        if (dr <= tol && dg <= tol && db <= tol) continue;
        if (differ++ == 0) {
            char buf[160];
            snprintf(buf, sizeof buf, "first at (%zu, %zu): toolkit #%06x, tmxrasterizer #%06x (alpha %d)",
                     i % (size_t)ours.w, i / (size_t)ours.w, a, b, theirs.alpha[i]);
            first = buf;
        }
    }
    EXPECT_LE(differ, mc.max_differ) << differ << " pixels differ; " << first;
}

}  // namespace tiled_oracle
