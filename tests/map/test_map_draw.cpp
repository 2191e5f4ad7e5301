// A map's draws (map_draw): drawing through views and cameras at every
// edge and corner, layer by layer, with sprites over it; KOR_Camera; and
// whole maps against Tiled's own renderer, tmxrasterizer, pixel for pixel
// at 32 bits per pixel: a table of generated maps, one for each way a map
// can be written (encodings, compressions, tilesets embedded and in files,
// margins and spacing, the transparent colour, flips, several tilesets,
// hidden layers, group layers, offsets, opacity, alpha tiles, tiles larger
// and smaller than the grid, an image collection, render orders, an
// infinite map, animated tiles).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <SDL_image.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "video/video_sprites.h"

using namespace map_fixture;
using kor_test::TempDir;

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

struct MapCase {
    const char* name;
    // Writes the map (and any tileset file) into the directory; returns the
    // map's file name there.
    std::function<std::string(const TempDir&)> write;
    // Half-transparent pixels (an alpha tile, a faded layer) may differ by
    // this much per channel: Tiled blends premultiplied colours and writes
    // them back unpremultiplied into its PNG, SDL blends straight colours,
    // and the two round differently. 0: every pixel exact.
    int blend_tolerance = 0;
    std::vector<std::string> args = {};  // more tmxrasterizer options
    long anim_time = 0;                  // the time the toolkit shows animations at
};

const int W = 10, H = 8, T = 16;

// The art every case may use, written once per directory.
void write_art(const TempDir& d, const std::string& sub = "")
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

std::string tiles_tileset(int firstgid = 1, const std::string& trans = "")
{
    return tileset(firstgid, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, trans);
}

std::string one_layer_map(const std::string& encoding, const std::string& compression)
{
    return map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 1), encoding, compression) +
           "</map>\n";
}

std::string write(const TempDir& d, const std::string& name, const std::string& text)
{
    d.write(name, text);
    return name;
}

std::vector<MapCase> cases()
{
    std::vector<MapCase> c;
    c.push_back({"xml", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("xml", "")); }});
    c.push_back({"csv", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("csv", "")); }});
    c.push_back({"base64", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("base64", "")); }});
    c.push_back({"base64_zlib", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("base64", "zlib")); }});
    c.push_back({"base64_gzip", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("base64", "gzip")); }});
    c.push_back({"base64_zstd", [](const TempDir& d) { return write(d, "m.tmx", one_layer_map("base64", "zstd")); }});
    c.push_back({"external_tileset", [](const TempDir& d) {
                     // The tileset file lies in a directory of its own, with its image beside it.
                     d.mkdir("sets");
                     write_art(d, "sets/");
                     d.write("sets/tiles.tsx",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" name=\"tiles\" "
                             "tilewidth=\"16\" tileheight=\"16\" tilecount=\"12\" columns=\"4\">\n <image "
                             "source=\"tiles.png\" width=\"64\" height=\"48\"/>\n</tileset>\n");
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + " <tileset firstgid=\"1\" source=\"sets/tiles.tsx\"/>\n" +
                                      layer(1, "ground", W, H, gids(W, H, 1, 12, 2), "base64", "zlib") + "</map>\n");
                 }});
    c.push_back({"margin_spacing", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tileset(1, "spaced", "spaced.png", 54, 37, 16, 16, 2, 1) +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 6, 3)) + "</map>\n");
                 }});
    c.push_back({"trans", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset(1, "ff00ff") +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 12, 4)) + "</map>\n");
                 }});
    c.push_back({"flips", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset(1, "ff00ff") +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 12, 5, true, 0)) + "</map>\n");
                 }});
    c.push_back({"several_tilesets", [](const TempDir& d) {
                     std::vector<uint32_t> mixed = gids(W, H, 1, 12, 6);
                     std::vector<uint32_t> second = gids(W, H, 13, 6, 7);
                     for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = second[i];
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tileset(13, "spaced", "spaced.png", 54, 37, 16, 16, 2, 1) +
                                                  layer(1, "ground", W, H, mixed) +
                                                  layer(2, "top", W, H, gids(W, H, 13, 6, 8, false, 2), "base64", "zlib") +
                                                  "</map>\n");
                 }});
    c.push_back({"one_image_with_and_without_trans", [](const TempDir& d) {
                     // Decoded once, keyed in one tileset and not in the other.
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset(1, "ff00ff") + tiles_tileset(13) +
                                                  layer(1, "ground", W, H, gids(W, H, 13, 12, 42, false, 0)) +
                                                  layer(2, "keyed", W, H, gids(W, H, 1, 12, 43, true, 2)) + "</map>\n");
                 }});
    c.push_back({"hidden_and_groups", [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 9)) +
                                      layer(2, "hidden", W, H, gids(W, H, 1, 12, 10, false, 0), "csv", "", " visible=\"0\"") +
                                      " <group id=\"5\" name=\"g\" visible=\"0\">\n" +
                                      layer(3, "in_hidden_group", W, H, gids(W, H, 1, 12, 11, false, 0)) + " </group>\n" +
                                      " <group id=\"6\" name=\"shown\" offsetx=\"16\" offsety=\"16\">\n" +
                                      layer(4, "in_group", W - 2, H - 2, gids(W - 2, H - 2, 1, 12, 12, false, 3)) +
                                      " </group>\n</map>\n");
                 }});
    c.push_back({"offsets", [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 13)) +
                                      layer(2, "moved", W, H, gids(W, H, 1, 12, 14, false, 2), "csv", "",
                                            " offsetx=\"5\" offsety=\"-3\"") +
                                      "</map>\n");
                 }});
    c.push_back({"opacity_0_and_1", [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 15)) +
                                      layer(2, "none", W, H, gids(W, H, 1, 12, 16, false, 0), "csv", "", " opacity=\"0\"") +
                                      layer(3, "full", W, H, gids(W, H, 1, 12, 17, false, 3), "csv", "", " opacity=\"1\"") +
                                      "</map>\n");
                 }});
    c.push_back({"opacity_half",
                 [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 18)) +
                                      layer(2, "half", W, H, gids(W, H, 1, 12, 19, false, 3), "csv", "", " opacity=\"0.5\"") +
                                      "</map>\n");
                 },
                 2});
    c.push_back({"alpha_tiles",
                 [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + tileset(13, "alpha", "alpha.png", 32, 32, 16, 16) +
                                      layer(1, "ground", W, H, gids(W, H, 1, 12, 20)) +
                                      layer(2, "glass", W, H, gids(W, H, 13, 4, 21, true, 4)) + "</map>\n");
                 },
                 2});
    c.push_back({"large_and_small_tiles", [](const TempDir& d) {
                     std::vector<uint32_t> big = gids(W, H, 13, 2, 22, false, 3);
                     for (size_t i = 0; i < big.size(); i++)
                         if ((i / W) % 3 != 1) big[i] = 0;  // rows apart, so the tall tiles do not overlap
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() + tileset(13, "big", "big.png", 48, 32, 24, 32) +
                                      tileset(15, "small", "small.png", 24, 8, 8, 8, 0, 0, "",
                                              "  <tileoffset x=\"3\" y=\"-2\"/>\n") +
                                      layer(1, "ground", W, H, gids(W, H, 1, 12, 23)) + layer(2, "big", W, H, big) +
                                      layer(3, "small", W, H, gids(W, H, 15, 3, 24, true, 2)) + "</map>\n");
                 }});
    c.push_back({"flipped_large_tiles", [](const TempDir& d) {
                     // Tall tiles in all eight flips, rows apart so that they do not overlap.
                     std::vector<uint32_t> big(W * H, 0);
                     for (int i = 0; i < 8; i++) big[(size_t)(i % 2 == 0 ? 2 : 6) * W + (size_t)(i / 2) * 2 + 1] =
                         (uint32_t)(13 + i % 2) | (uint32_t)i << 29;
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tileset(13, "big", "big.png", 48, 32, 24, 32) +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 12, 28)) +
                                                  layer(2, "big", W, H, big) + "</map>\n");
                 }});
    c.push_back({"image_layers",
                 [](const TempDir& d) {
                     return write(d, "m.tmx",
                                  map_head(W, H, T, T) + tiles_tileset() +
                                      " <imagelayer id=\"3\" name=\"back\" offsetx=\"20\" offsety=\"10\">\n"
                                      "  <image source=\"c1.png\" width=\"24\" height=\"40\"/>\n </imagelayer>\n" +
                                      layer(1, "ground", W, H, gids(W, H, 1, 12, 29, false, 2)) +
                                      " <imagelayer id=\"4\" name=\"glass\" offsetx=\"-6\" offsety=\"70\">\n"
                                      "  <image source=\"alpha.png\" width=\"32\" height=\"32\"/>\n </imagelayer>\n"
                                      " <imagelayer id=\"5\" name=\"faded\" offsetx=\"100\" offsety=\"50\" opacity=\"0.5\">\n"
                                      "  <image source=\"spaced.png\" width=\"54\" height=\"37\"/>\n </imagelayer>\n"
                                      " <imagelayer id=\"6\" name=\"hidden\" visible=\"0\">\n"
                                      "  <image source=\"tiles.png\" width=\"64\" height=\"48\"/>\n </imagelayer>\n"
                                      "</map>\n");
                 },
                 2});
    c.push_back({"image_collection",
                 [](const TempDir& d) {
                     std::string coll =
                         " <tileset firstgid=\"13\" name=\"things\" tilewidth=\"24\" tileheight=\"40\" tilecount=\"3\" "
                         "columns=\"0\">\n  <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n"
                         "  <tile id=\"0\"><image width=\"16\" height=\"16\" source=\"c0.png\"/></tile>\n"
                         "  <tile id=\"1\"><image width=\"24\" height=\"40\" source=\"c1.png\"/></tile>\n"
                         "  <tile id=\"4\"><image width=\"8\" height=\"8\" source=\"c2.png\"/></tile>\n </tileset>\n";
                     std::vector<uint32_t> g(W * H, 0);
                     const uint32_t ids[] = {13, 14, 17, 13 | KOR_MAP_FLIP_H, 17 | KOR_MAP_FLIP_V};
                     for (int i = 0; i < W * H; i++)
                         if ((i / W) % 3 == 2 && i % 3 == 0) g[i] = ids[(i / 3) % 5];
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() + coll +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 12, 25)) +
                                                  layer(2, "things", W, H, g) + "</map>\n");
                 },
                 2});
    c.push_back({"tilesets_out_of_order",
                 [](const TempDir& d) {
                     // A collection written before the grid tileset whose gids come first,
                     // its tiles flipped (copies cut from its raw images).
                     std::string coll = " <tileset firstgid=\"13\" name=\"things\" tilewidth=\"24\" tileheight=\"40\">\n"
                                        "  <tile id=\"0\"><image source=\"c1.png\"/></tile>\n"
                                        "  <tile id=\"1\"><image source=\"c2.png\"/></tile>\n </tileset>\n";
                     std::vector<uint32_t> g(W * H, 0);
                     for (int i = 0; i < W * H; i++)
                         if ((i / W) % 3 == 2 && i % 3 == 0) g[i] = (13 + (i / 3) % 2) | (i % 2 ? KOR_MAP_FLIP_H : 0);
                     return write(d, "m.tmx", map_head(W, H, T, T) + coll + tiles_tileset() +
                                                  layer(1, "ground", W, H, gids(W, H, 1, 12, 44, true)) +
                                                  layer(2, "things", W, H, g) + "</map>\n");
                 },
                 2});
    c.push_back({"render_order_left_up", [](const TempDir& d) {
                     std::string text = map_head(W, H, T, T) + tiles_tileset() + tileset(13, "big", "big.png", 48, 32, 24, 32) +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 26)) +
                                        layer(2, "big", W, H, gids(W, H, 13, 2, 27, false, 3)) + "</map>\n";
                     size_t at = text.find("right-down");
                     text.replace(at, 10, "left-up");
                     return write(d, "m.tmx", text);
                 }});
    c.push_back({"infinite", [](const TempDir& d) {
                     std::string head = map_head(0, 0, T, T);
                     head.replace(head.find("infinite=\"0\""), 12, "infinite=\"1\"");
                     std::string chunks;
                     const int at[][2] = {{-16, -16}, {0, -16}, {-16, 0}, {16, 0}};
                     int seed = 30;
                     for (auto& p : at)
                         chunks += "   <chunk x=\"" + std::to_string(p[0]) + "\" y=\"" + std::to_string(p[1]) +
                                   "\" width=\"16\" height=\"16\">" +
                                   kor_support::tmx_data_text(gids(16, 16, 1, 12, seed++), 16, "base64", "zlib") +
                                   "</chunk>\n";
                     return write(d, "m.tmx", head + tiles_tileset() +
                                                  " <layer id=\"1\" name=\"ground\" width=\"48\" height=\"32\">\n"
                                                  "  <data encoding=\"base64\" compression=\"zlib\">\n" +
                                                  chunks + "  </data>\n </layer>\n</map>\n");
                 }});
    c.push_back({"animated", [](const TempDir& d) {
                     std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                        "<frame tileid=\"7\" duration=\"50\"/><frame tileid=\"2\" duration=\"100\"/>"
                                        "</animation></tile>\n";
                     std::vector<uint32_t> g = gids(W, H, 1, 12, 40);
                     for (size_t i = 0; i < g.size(); i += 3) g[i] = 3 | (i % 2 ? KOR_MAP_FLIP_H : 0);
                     return write(d, "m.tmx", map_head(W, H, T, T) +
                                                  tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                                                  layer(1, "ground", W, H, g) + "</map>\n");
                 }});
    c.push_back({"animated_later",
                 [](const TempDir& d) {
                     std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                        "<frame tileid=\"7\" duration=\"50\"/><frame tileid=\"2\" duration=\"100\"/>"
                                        "</animation></tile>\n";
                     std::vector<uint32_t> g = gids(W, H, 1, 12, 41);
                     for (size_t i = 0; i < g.size(); i += 3) g[i] = 3;
                     return write(d, "m.tmx", map_head(W, H, T, T) +
                                                  tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                                                  layer(1, "ground", W, H, g) + "</map>\n");
                 },
                 0,
                 {"--advance-animations", "120"},
                 120});
    c.push_back({"example_level",
                 [](const TempDir& d) {
                     // The level example's own map, as its generator made it.
                     const std::string src = std::string(KOR_SOURCE_DIR) + "/examples/level/data/";
                     for (const char* f : {"level.tmx", "tiles.png"}) {
                         std::string bytes = kor_test::read_file(src + f);
                         EXPECT_FALSE(bytes.empty()) << src + f;
                         d.write(f, bytes);
                     }
                     return std::string("level.tmx");
                 },
                 2,
                 {"--hide-layer", "objects"}});
    return c;
}

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapDrawAgainstTiled : public ::testing::TestWithParam<MapCase> {};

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
    ASSERT_GT(theirs.w, 0) << "tmxrasterizer wrote no readable image: " << run.err;

    KOR_Map map;
    kor_test::StdoutCapture log;
    int status = map.LoadTMX(path.c_str());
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
    EXPECT_EQ(differ, 0) << differ << " pixels differ; " << first;
}

INSTANTIATE_TEST_SUITE_P(Maps, MapDrawAgainstTiled, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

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
