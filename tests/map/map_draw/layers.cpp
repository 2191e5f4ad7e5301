// Whole maps against tmxrasterizer (tiled_oracle.h), one for each way a map
// can be written: encodings, compressions, tilesets embedded and in files,
// margins and spacing, the transparent colour, flips, several tilesets,
// hidden layers, group layers, offsets, opacity, alpha tiles, tiles larger
// and smaller than the grid, an image collection, render orders, an
// infinite map, animated tiles at several times, and the level example's map.
#include <string>
#include <vector>

#include "map/map_tmx.h"
#include "tiled_oracle.h"

using map_fixture::gids;
using map_fixture::layer;
using map_fixture::map_head;
using map_fixture::tileset;
using namespace tiled_oracle;

namespace {

std::string one_layer_map(const std::string& encoding, const std::string& compression)
{
    return map_head(W, H, T, T) + tiles_tileset() + layer(1, "ground", W, H, gids(W, H, 1, 12, 1), encoding, compression) +
           "</map>\n";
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
    c.push_back({"dtd_reference", [](const TempDir& d) {
                     // Tiled's "include DTD reference" setting: the map and its tileset file
                     // begin with a reference to Tiled's DTD, which neither program reads.
                     d.write("sets.tsx",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE tileset SYSTEM \"http://mapeditor.org/dtd/1.0/map.dtd\">\n<tileset version=\"1.8\" "
                             "name=\"tiles\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"12\" columns=\"4\">\n <image "
                             "source=\"tiles.png\" width=\"64\" height=\"48\"/>\n</tileset>\n");
                     std::string text = map_head(W, H, T, T) + " <tileset firstgid=\"1\" source=\"sets.tsx\"/>\n" +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 46, true)) + "</map>\n";
                     text.insert(text.find('\n') + 1, "<!DOCTYPE map SYSTEM \"http://mapeditor.org/dtd/1.0/map.dtd\">\n");
                     return write(d, "m.tmx", text);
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
    // Exactly on a frame's end Tiled still shows that frame, and one
    // millisecond later the next; the end of the loop shows its last frame;
    // a frame of no duration stops the animation there for good.
    static const long kTimes[] = {100, 101, 150, 151, 250, 251, 1000, 1001};
    static const char* const kNames[] = {"animated_at_100", "animated_at_101", "animated_at_150", "animated_at_151",
                                         "animated_at_250", "animated_at_251", "animated_at_1000", "animated_at_1001"};
    for (size_t i = 0; i < sizeof kTimes / sizeof kTimes[0]; i++)
        c.push_back({kNames[i],
                     [](const TempDir& d) {
                         std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                            "<frame tileid=\"7\" duration=\"50\"/><frame tileid=\"2\" duration=\"100\"/>"
                                            "</animation></tile>\n"
                                            "  <tile id=\"4\"><animation><frame tileid=\"8\" duration=\"100\"/>"
                                            "<frame tileid=\"9\" duration=\"0\"/><frame tileid=\"10\" duration=\"100\"/>"
                                            "</animation></tile>\n";
                         std::vector<uint32_t> g = gids(W, H, 1, 12, 45);
                         for (size_t k = 0; k < g.size(); k += 3) g[k] = k % 2 ? 3 : 5 | KOR_MAP_FLIP_V;
                         return write(d, "m.tmx", map_head(W, H, T, T) +
                                                      tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                                                      layer(1, "ground", W, H, g) + "</map>\n");
                     },
                     0,
                     {"--advance-animations", std::to_string(kTimes[i])},
                     kTimes[i]});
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
                 // Its start and goal are shapes, which Tiled outlines; its scaled
                 // clouds are tile objects, which Tiled would smooth.
                 {"--hide-layer", "objects", "--no-smoothing"}});
    return c;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Maps, MapDrawAgainstTiled, ::testing::ValuesIn(cases()), case_name);
