// Whole maps against tmxrasterizer (tiled_oracle.h): tint colours (a layer's,
// a group's carried to its layers, with alpha, on opaque, keyed and alpha
// tiles, flipped and animated tiles, image collections and image layers),
// parallax factors (at camera 0, where Tiled's picture has them) and
// repeated image layers.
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

std::string tinted(int id, const std::string& name, const std::vector<uint32_t>& g, const std::string& attrs)
{
    return layer(id, name, W, H, g, "csv", "", attrs);
}

// A tinted layer that is also faded is rounded once more than a faded one
// (its tinted colours, then its alpha, then SDL's blend, which on SDL2
// divides by 256): its blended pixels may differ by one level more.
const int kTintedAndFaded = 3;

std::vector<MapCase> cases()
{
    std::vector<MapCase> c;
    c.push_back({"tint_opaque_tiles", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 50, true, 0), " tintcolor=\"#c08040\"") +
                                                  "</map>\n");
                 }});
    c.push_back({"tint_keyed_tiles_over_others", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset(1, "ff00ff") +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 51), "") +
                                                  tinted(2, "top", gids(W, H, 1, 12, 52, true, 2), " tintcolor=\"#3366ff\"") +
                                                  "</map>\n");
                 }});
    c.push_back({"tint_group_and_layer", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  " <group id=\"5\" name=\"g\" tintcolor=\"#e0a0ff\">\n" +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 53), " tintcolor=\"#80ff40\"") +
                                                  " </group>\n</map>\n");
                 }});
    c.push_back({"tint_alpha_tiles",
                 [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tileset(13, "alpha", "alpha.png", 32, 32, 16, 16) +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 54), "") +
                                                  tinted(2, "glass", gids(W, H, 13, 4, 55, true, 3), " tintcolor=\"#ffc0a040\"") +
                                                  "</map>\n");
                 },
                 2});
    c.push_back({"tint_alpha_and_opacity",
                 [](const TempDir& d) {
                     // A tint's own alpha darkens what it tints; a layer of opacity 1
                     // under such a tint Tiled 1.8 draws by replacing what lies below
                     // it, which a game would not want: the case gives the layer an
                     // opacity of its own.
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 56), "") +
                                                  tinted(2, "top", gids(W, H, 1, 12, 57, true, 2),
                                                         " tintcolor=\"#80c08040\" opacity=\"0.6\"") +
                                                  "</map>\n");
                 },
                 kTintedAndFaded});
    c.push_back({"tint_collection_and_animation",
                 [](const TempDir& d) {
                     std::string coll = " <tileset firstgid=\"13\" name=\"things\" tilewidth=\"24\" tileheight=\"40\">\n"
                                        "  <tile id=\"0\"><image source=\"c1.png\"/></tile>\n"
                                        "  <tile id=\"1\"><image source=\"c2.png\"/></tile>\n </tileset>\n";
                     std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                        "<frame tileid=\"7\" duration=\"50\"/></animation></tile>\n";
                     std::vector<uint32_t> g(W * H, 0);
                     for (int i = 0; i < W * H; i++)
                         if ((i / W) % 3 == 2 && i % 3 == 0) g[i] = (13 + (i / 3) % 2) | (i % 2 ? KOR_MAP_FLIP_H : 0);
                     std::vector<uint32_t> ground = gids(W, H, 1, 12, 58);
                     for (size_t i = 0; i < ground.size(); i += 4) ground[i] = 3;
                     return write(d, "m.tmx", map_head(W, H, T, T) +
                                                  tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) + coll +
                                                  tinted(1, "ground", ground, " tintcolor=\"#a0e0c0\"") +
                                                  tinted(2, "things", g, " tintcolor=\"#ff8080\"") + "</map>\n");
                 },
                 2,
                 {"--advance-animations", "120"},
                 120});
    c.push_back({"tint_image_layers",
                 [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset() +
                                                  tinted(1, "ground", gids(W, H, 1, 12, 59, false, 2), "") +
                                                  " <imagelayer id=\"3\" name=\"back\" offsetx=\"20\" offsety=\"10\" "
                                                  "tintcolor=\"#6090ff\">\n  <image source=\"c1.png\"/>\n </imagelayer>\n"
                                                  " <imagelayer id=\"4\" name=\"glass\" offsetx=\"40\" offsety=\"60\" "
                                                  "tintcolor=\"#ffff8000\" opacity=\"0.7\">\n  <image source=\"alpha.png\"/>\n"
                                                  " </imagelayer>\n</map>\n");
                 },
                 kTintedAndFaded});
    c.push_back({"parallax_at_camera_zero", [](const TempDir& d) {
                     // At camera (0, 0) on the parallax origin (0, 0) every layer lies where
                     // Tiled's whole-map picture, which has no camera, puts it.
                     return write(d, "m.tmx", map_head(W, H, T, T) + tiles_tileset(1, "ff00ff") +
                                                  tinted(1, "far", gids(W, H, 1, 12, 60), " parallaxx=\"0.5\" parallaxy=\"0.25\"") +
                                                  " <group id=\"5\" name=\"g\" parallaxx=\"2\">\n" +
                                                  tinted(2, "near", gids(W, H, 1, 12, 61, true, 2), " parallaxy=\"-1\"") +
                                                  " </group>\n <imagelayer id=\"3\" name=\"sky\" parallaxx=\"0\" parallaxy=\"0\" "
                                                  "offsetx=\"7\" offsety=\"9\">\n  <image source=\"c1.png\"/>\n </imagelayer>\n"
                                                  "</map>\n");
                 }});
    c.push_back({"image_layers_repeated", [](const TempDir& d) {
                     return write(d, "m.tmx", map_head(W, H, T, T) +
                                                  " <imagelayer id=\"1\" name=\"across\" offsetx=\"5\" offsety=\"3\" repeatx=\"1\">\n"
                                                  "  <image source=\"c1.png\"/>\n </imagelayer>\n"
                                                  " <imagelayer id=\"2\" name=\"down\" offsetx=\"60\" offsety=\"-30\" repeaty=\"1\">\n"
                                                  "  <image source=\"spaced.png\"/>\n </imagelayer>\n"
                                                  " <imagelayer id=\"3\" name=\"both\" offsetx=\"-7\" offsety=\"100\" repeatx=\"1\" "
                                                  "repeaty=\"1\" opacity=\"0.5\">\n  <image source=\"small.png\"/>\n </imagelayer>\n"
                                                  "</map>\n");
                 },
                 2});
    return c;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, MapDrawAgainstTiled, ::testing::ValuesIn(cases()), case_name);
