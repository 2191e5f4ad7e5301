// Whole maps against tmxrasterizer (tiled_oracle.h): tile objects drawn
// with their object layer, where and as large as Tiled draws them (at
// whole and fractional positions, flipped, hidden, in both draw orders, in
// layers with offsets, tints and opacity, with a tileset's object alignment
// and tile offset, scaled, rotated, animated), shape objects left to the
// game, and a level made only of tile objects from an image collection.
// Objects are compared with tmxrasterizer's --no-smoothing: nearest
// neighbour, as a game draws them (Tiled smooths scaled, turned and flipped
// ones by default, and flipped ones at fractional positions then blur).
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

// A tile object.
std::string obj(int id, uint32_t gid, double x, double y, double w, double h, const std::string& extra = "")
{
    char buf[256];
    snprintf(buf, sizeof buf, "  <object id=\"%d\" gid=\"%u\" x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\"%s/>\n", id,
             gid, x, y, w, h, extra.c_str());
    return buf;
}

// Shape objects, which Tiled's picture outlines and the toolkit leaves to
// the game: written only into the toolkit's copy of a map.
const char* const kShapes =
    "  <object id=\"90\" name=\"area\" x=\"3\" y=\"4\" width=\"40\" height=\"20\"/>\n"
    "  <object id=\"91\" x=\"60\" y=\"10\" width=\"30\" height=\"12\"><ellipse/></object>\n"
    "  <object id=\"92\" x=\"100\" y=\"20\"><polygon points=\"0,0 20,5 5,25\"/></object>\n"
    "  <object id=\"93\" x=\"10\" y=\"110\"><polyline points=\"0,0 50,5\"/></object>\n"
    "  <object id=\"94\" x=\"140\" y=\"100\"><point/></object>\n"
    "  <object id=\"95\" x=\"20\" y=\"60\" width=\"60\" height=\"20\"><text>Hello</text></object>\n";

// Writes the map twice: for Tiled without the shapes, for the toolkit with
// them in the first object layer (marked by the text SHAPES).
std::string write_both(const TempDir& d, const std::string& text)
{
    std::string tiled = text, ours = text;
    size_t at = tiled.find("SHAPES");
    if (at != std::string::npos) {
        tiled.erase(at, 6);
        ours.replace(at, 6, kShapes);
    }
    d.write("ours.tmx", ours);
    return write(d, "m.tmx", tiled);
}

// The tilesets of the object maps: tiles (1-12), big (13-14), small with an
// object alignment and tile offset (15-17), a collection (20, 21, 24).
std::string object_tilesets(const std::string& small_alignment = "center")
{
    return tiles_tileset() + tileset(13, "big", "big.png", 48, 32, 24, 32) +
           " <tileset firstgid=\"15\" name=\"small\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"3\" columns=\"3\" "
           "objectalignment=\"" + small_alignment + "\">\n  <tileoffset x=\"2\" y=\"-3\"/>\n"
           "  <image source=\"small.png\" width=\"24\" height=\"8\"/>\n </tileset>\n"
           " <tileset firstgid=\"20\" name=\"things\" tilewidth=\"24\" tileheight=\"40\">\n"
           "  <tile id=\"0\"><image source=\"c0.png\"/></tile>\n  <tile id=\"1\"><image source=\"c1.png\"/></tile>\n"
           "  <tile id=\"4\"><image source=\"c2.png\"/></tile>\n </tileset>\n";
}

const uint32_t H_ = KOR_MAP_FLIP_H, V_ = KOR_MAP_FLIP_V;

// Alpha tiles in a tinted or a faded layer in a faded group are rounded
// once more than a faded layer's tiles (their tint or their second alpha,
// then SDL's blend, which on SDL2 divides by 256): their blended pixels may
// differ by one level more.
const int kTintedOrFadedTwice = 3;

std::vector<MapCase> cases()
{
    std::vector<MapCase> c;
    c.push_back({"tile_objects_placed", [](const TempDir& d) {
                     std::string objs = obj(1, 1, 10, 40, 16, 16) + obj(2, 2 | H_, 30.3, 40.2, 16, 16) +
                                        obj(3, 3 | V_, 50.7, 41.8, 16, 16) + obj(4, 4 | H_ | V_, 70.49, 45.51, 16, 16) +
                                        obj(5, 13, 90, 60, 24, 32) + obj(6, 5, 110, 40, 16, 16, " visible=\"0\"") +
                                        // Drawn by y: object 8 (the higher) first, 7 over it.
                                        obj(7, 6, 20, 100, 16, 16) + obj(8, 7, 28, 95, 16, 16) +
                                        obj(9, 21, 120.2, 120.6, 24, 40) + obj(10, 20 | H_, 100.8, 126.3, 16, 16) +
                                        obj(11, 15, 140, 20, 8, 8) + obj(12, 16 | V_, 150.4, 30.2, 8, 8) +
                                        "  <object id=\"13\" gid=\"8\" x=\"60\" y=\"90\"/>\n";  // no size: its tile's
                     std::string text = map_head(W, H, T, T) + object_tilesets() +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 70)) +
                                        " <objectgroup id=\"2\" name=\"things\">\n" + objs + "SHAPES </objectgroup>\n" +
                                        " <objectgroup id=\"3\" name=\"listed\" draworder=\"index\" offsetx=\"5\" "
                                        "offsety=\"-3\" tintcolor=\"#a0c0ff\">\n" +
                                        obj(1, 9, 40, 70, 16, 16) + obj(2, 10, 36, 66, 16, 16) +
                                        obj(3, 24, 80.6, 30.3, 8, 8) + " </objectgroup>\n</map>\n";
                     return write_both(d, text);
                 },
                 kTintedOrFadedTwice,
                 {"--no-smoothing"}});
    c.push_back({"tile_objects_faded",
                 [](const TempDir& d) {
                     std::string text = map_head(W, H, T, T) + object_tilesets() +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 71)) +
                                        " <group id=\"5\" name=\"g\" opacity=\"0.8\" offsetx=\"-4\">\n"
                                        "  <objectgroup id=\"2\" name=\"ghosts\" opacity=\"0.6\">\n" +
                                        obj(1, 2, 20, 50, 16, 16) + obj(2, 21 | H_, 60.3, 90.7, 24, 40) +
                                        obj(3, 24, 100, 30, 8, 8) + "  </objectgroup>\n </group>\n"
                                        " <objectgroup id=\"3\" name=\"none\" opacity=\"0\">\n" +
                                        obj(1, 3, 70, 40, 16, 16) + " </objectgroup>\n"
                                        " <objectgroup id=\"4\" name=\"hidden\" visible=\"0\">\n" +
                                        obj(1, 4, 90, 40, 16, 16) + " </objectgroup>\n</map>\n";
                     return write(d, "m.tmx", text);
                 },
                 kTintedOrFadedTwice,
                 {"--no-smoothing"}});
    c.push_back({"tile_objects_scaled",
                 [](const TempDir& d) {
                     std::string objs = obj(1, 1, 4, 30, 24, 24) + obj(2, 2, 33.3, 29.6, 10.4, 13.7) +
                                        obj(3, 3, 50, 20, 40, 8) + obj(4, 5, 100.2, 18.9, 7, 7) +
                                        obj(5, 21, 120.6, 60.3, 12, 20.5) + obj(6, 13, 10, 100, 36, 20) +
                                        obj(7, 15, 80, 100, 20, 12) + obj(8, 6, 130, 120, 27, 41);
                     std::string text = map_head(W, H, T, T) + object_tilesets("topleft") +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 72)) +
                                        " <objectgroup id=\"2\" name=\"things\">\n" + objs + " </objectgroup>\n</map>\n";
                     return write(d, "m.tmx", text);
                 },
                 2,
                 {"--no-smoothing"}});
    c.push_back({"tile_objects_turned",
                 [](const TempDir& d) {
                     // Quarter turns at the tile's size come out exactly; other angles,
                     // and objects both turned (or flipped) and scaled, may show a few
                     // pixels of their edges and seams otherwise than Qt's fill.
                     std::string objs = obj(1, 1, 30, 20, 16, 16, " rotation=\"90\"") +
                                        obj(2, 2, 60, 30, 16, 16, " rotation=\"180\"") +
                                        obj(3, 3 | H_, 70, 30, 16, 16, " rotation=\"270\"") +
                                        obj(4, 13, 100.3, 40.6, 24, 32, " rotation=\"-90\"") +
                                        obj(5, 4, 20, 80, 16, 16, " rotation=\"30\"") +
                                        obj(6, 21, 60, 100, 24, 40, " rotation=\"-20\"") +
                                        obj(7, 6, 130, 70, 24, 20, " rotation=\"90\"") +
                                        obj(8, 7 | V_, 100, 120, 20, 28) + obj(9, 16, 140, 110, 8, 8, " rotation=\"135\"");
                     std::string text = map_head(W, H, T, T) + object_tilesets() +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 73)) +
                                        " <objectgroup id=\"2\" name=\"things\">\n" + objs + " </objectgroup>\n</map>\n";
                     return write(d, "m.tmx", text);
                 },
                 2,
                 {"--no-smoothing"},
                 0,
                 0});
    c.push_back({"tile_objects_many",
                 [](const TempDir& d) {
                     // Objects of every kind at once, from a fixed sequence of numbers:
                     // flips, turns, sizes and fractional positions.
                     unsigned seed = 12345;
                     auto next = [&seed](int n) {
                         seed = seed * 1103515245u + 12345u;
                         return (int)((seed >> 8) % (unsigned)n);
                     };
                     std::string objs;
                     for (int i = 0; i < 48; i++) {
                         uint32_t gid = (uint32_t)(1 + next(12)) | (uint32_t)next(4) << 30;
                         double x = 4 + next(1500) / 10.0, y = 10 + next(1150) / 10.0;
                         double w = next(3) == 0 ? 16 : 4 + next(300) / 10.0, h = next(3) == 0 ? 16 : 4 + next(300) / 10.0;
                         int turn = next(4) == 0 ? 0 : next(2) == 0 ? 90 * next(4) : next(360) - 180;
                         objs += obj(1 + i, gid, x, y, w, h, " rotation=\"" + std::to_string(turn) + "\"");
                     }
                     std::string text = map_head(W, H, T, T) + object_tilesets() +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 75)) +
                                        " <objectgroup id=\"2\" name=\"things\" draworder=\"index\">\n" + objs +
                                        " </objectgroup>\n</map>\n";
                     return write(d, "m.tmx", text);
                 },
                 2,
                 {"--no-smoothing"},
                 0,
                 // Where a turned or flipped object's edge or a seam between its
                 // source pixels falls exactly on a pixel's centre (positions of a
                 // whole and a half), Qt's arithmetic may take the pixel on the
                 // other side: 290 of the 20480 pixels of the picture.
                 320});
    c.push_back({"tile_objects_animated",
                 [](const TempDir& d) {
                     std::string anim = "  <tile id=\"2\"><animation><frame tileid=\"5\" duration=\"100\"/>"
                                        "<frame tileid=\"7\" duration=\"50\"/></animation></tile>\n";
                     std::string text = map_head(W, H, T, T) +
                                        tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "", anim) +
                                        layer(1, "ground", W, H, gids(W, H, 1, 12, 74)) +
                                        " <objectgroup id=\"2\" name=\"things\">\n" + obj(1, 3, 20, 40, 16, 16) +
                                        obj(2, 3 | H_, 40.2, 60.7, 16, 16) + obj(3, 3, 80, 90, 32, 24) +
                                        " </objectgroup>\n</map>\n";
                     return write(d, "m.tmx", text);
                 },
                 0,
                 {"--no-smoothing", "--advance-animations", "120"},
                 120});
    c.push_back({"level_of_tile_objects_only",
                 [](const TempDir& d) {
                     // A level made wholly of tile objects from an image collection, at
                     // fractional positions, in layers and groups with opacity, over no
                     // tile layer at all.
                     std::string coll = " <tileset firstgid=\"1\" name=\"stickers\" tilewidth=\"24\" tileheight=\"40\" "
                                        "tilecount=\"3\" columns=\"0\">\n  <grid orientation=\"orthogonal\" width=\"1\" "
                                        "height=\"1\"/>\n  <tile id=\"0\"><image source=\"c0.png\" width=\"16\" "
                                        "height=\"16\"/></tile>\n  <tile id=\"1\"><image source=\"c1.png\" width=\"24\" "
                                        "height=\"40\"/></tile>\n  <tile id=\"2\"><image source=\"c2.png\" width=\"8\" "
                                        "height=\"8\"/></tile>\n </tileset>\n";
                     std::string back, front, top;
                     for (int i = 0; i < 12; i++)
                         back += obj(1 + i, 1 + i % 2, 3.37 + i * 13.29, 40.61 + (i % 3) * 31.7, i % 2 ? 24 : 16,
                                     i % 2 ? 40 : 16);
                     for (int i = 0; i < 8; i++)
                         front += obj(20 + i, (3 + 0) | (i % 2 ? H_ : 0), 7.83 + i * 19.1, 100.17 + (i % 2) * 9.4, 8, 8);
                     top = obj(40, 2 | H_, 120.4, 60.2, 24, 40) + obj(41, 1, 60.7, 125.9, 16, 16);
                     std::string text = map_head(W, H, T, T) + coll + " <objectgroup id=\"1\" name=\"back\">\n" + back +
                                        " </objectgroup>\n <group id=\"2\" name=\"fore\" opacity=\"0.75\">\n"
                                        "  <objectgroup id=\"3\" name=\"front\" opacity=\"0.8\">\n" +
                                        front + "  </objectgroup>\n </group>\n <objectgroup id=\"4\" name=\"top\">\n" +
                                        top + " </objectgroup>\n</map>\n";
                     text.replace(text.find("nextobjectid=\"9\""), 16, "nextobjectid=\"50\"");
                     return write(d, "m.tmx", text);
                 },
                 kTintedOrFadedTwice,
                 {"--no-smoothing"}});
    return c;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Objects, MapDrawAgainstTiled, ::testing::ValuesIn(cases()), case_name);
