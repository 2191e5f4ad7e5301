// Makes the level example's data: a map made as Tiled saves one
// (level.tmx: a tileset with solid tiles, a slab solid by its collision
// shape, a swaying flower and a flag that flies; a background layer of
// alpha clouds and an object layer of two more, scaled, as tile objects;
// the ground in base64 + zlib, the map's collision layer; a front layer
// of keyed flowers; and an object layer with the start and the goal), the
// tileset's image and the player's two frames. The same inputs always give
// the same files.
//   make_level_data DIR     (built with the KOR tree: target kor_make_level_data)
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/png_file.h"
#include "support/tmx_writer.h"

namespace {

const int kTile = 16, kCols = 60, kRows = 15;

struct Rgba {
    std::vector<unsigned char> px;
    int w, h;
    Rgba(int w_, int h_) : px((size_t)w_ * h_ * 4, 0), w(w_), h(h_) {}
    void set(int x, int y, int r, int g, int b, int a = 255)
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        unsigned char* p = &px[((size_t)y * w + x) * 4];
        p[0] = (unsigned char)r; p[1] = (unsigned char)g; p[2] = (unsigned char)b; p[3] = (unsigned char)a;
    }
};

// Tile n of the tileset (a row of 9): 0 grass on dirt, 1 dirt, 2 brick
// (the three solid), 3 a cloud (soft alpha), 4 a flower on magenta (the
// tileset's transparent colour), 5 the goal's flag, 6 a stone slab over its
// cell's lower half (solid there, by its collision shape), 7 the flower
// leaning (4's second frame), 8 the flag blown (5's second frame).
void paint_tile(Rgba& img, int n)
{
    int ox = n * kTile;
    for (int y = 0; y < kTile; y++)
        for (int x = 0; x < kTile; x++) {
            int noise = (x * 37 + y * 91 + n * 13) % 17;
            switch (n) {
            case 0:
                if (y < 4) img.set(ox + x, y, 60 + noise, 170 + noise, 60);
                else img.set(ox + x, y, 130 + noise, 90 + noise / 2, 50);
                break;
            case 1: img.set(ox + x, y, 125 + noise, 85 + noise / 2, 45); break;
            case 2: {
                bool mortar = y % 8 == 7 || (x + (y / 8) * 8) % 16 == 15;
                if (mortar) img.set(ox + x, y, 200, 190, 170);
                else img.set(ox + x, y, 170 + noise, 60, 40);
                break;
            }
            case 3: {
                int dx = x - 8, dy = y - 9, d2 = dx * dx + 2 * dy * dy;
                int a = d2 < 40 ? 230 : d2 < 70 ? 120 : 0;
                img.set(ox + x, y, 250, 250, 255, a);
                break;
            }
            case 4:
            case 7: {
                int lean = n == 7 ? 2 : 0, dx = x - 8 - lean, dy = y - 6;
                if (dx * dx + dy * dy < 10) img.set(ox + x, y, 240, 200 + noise, 40);
                else if (x == 8 + (lean && y < 12 ? 1 : 0) && y > 8) img.set(ox + x, y, 40, 140, 40);
                else img.set(ox + x, y, 255, 0, 255);
                break;
            }
            case 6:
                if (y < 8) img.set(ox + x, y, 255, 0, 255);
                else if (y == 8 || x % 8 == 0) img.set(ox + x, y, 90, 90, 100);
                else img.set(ox + x, y, 150 + noise, 150 + noise, 160);
                break;
            default: {
                int wave = n == 8 ? (x / 3) % 2 : 0;
                if (x == 3) img.set(ox + x, y, 90, 90, 90);
                else if (x > 3 && x < 14 && y >= wave && y < 7 + wave) img.set(ox + x, y, 230, 40 + noise, 40);
                else img.set(ox + x, y, 0, 0, 0, 0);
            }
            }
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_level_data DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/player").c_str(), 0755);

    Rgba tiles(9 * kTile, kTile);
    for (int n = 0; n < 9; n++) paint_tile(tiles, n);
    if (!kor_support::write_png(dir + "/tiles.png", tiles.w, tiles.h, 4, tiles.px.data())) return 1;

    // The player: 12 x 20, two frames of walking legs.
    for (int f = 0; f < 2; f++) {
        Rgba p(12, 20);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 12; x++) {
                if (y < 7 && (x - 6) * (x - 6) + (y - 3) * (y - 3) < 12) p.set(x, y, 250, 210, 170);
                else if (y >= 7 && y < 14 && x > 1 && x < 11) p.set(x, y, 40, 90, 210);
                else if (y >= 14 && ((f == 0 && (x == 3 || x == 8)) || (f == 1 && (x == 5 || x == 6))))
                    p.set(x, y, 50, 40, 40);
            }
        if (!kor_support::write_png(dir + "/player/player" + std::to_string(f) + ".png", 12, 20, 4, p.px.data()))
            return 1;
    }
    FILE* info = fopen((dir + "/player/info").c_str(), "w");
    if (info == NULL) return 1;
    fputs("FILES: 2\n# the player walking: alpha frames, no colour key\nplayer0.png 150 -1 0 0\nplayer1.png 150 -1 0 0\n",
          info);
    fclose(info);

    // The ground: two rows of earth, steps of one and two tiles, a brick wall.
    std::vector<uint32_t> ground(kCols * kRows, 0), back(kCols * kRows, 0), front(kCols * kRows, 0);
    auto at = [](int c, int r) { return (size_t)(r * kCols + c); };
    for (int c = 0; c < kCols; c++) {
        ground[at(c, 13)] = 1;
        ground[at(c, 14)] = 2;
    }
    auto column = [&](int c, int height, uint32_t top, uint32_t fill) {
        for (int k = 1; k <= height; k++) ground[at(c, 13 - k)] = k == height ? top : fill;
        ground[at(c, 13)] = 2;
    };
    for (int c = 14; c < 18; c++) column(c, 1, 1, 2);
    for (int c = 26; c < 30; c++) column(c, 2, 1, 2);
    for (int c = 30; c < 33; c++) column(c, 1, 1, 2);
    for (int c = 40; c < 42; c++) column(c, 2, 3, 3);
    // Two slabs of stone: a half step, solid where their collision shape is.
    ground[at(21, 12)] = ground[at(22, 12)] = 7;
    for (int c = 0; c < kCols; c += 7) back[at(c, 2 + c % 3)] = 4;
    for (int c = 3; c < kCols; c += 5)
        if (ground[at(c, 12)] == 0) front[at(c, 12)] = 5;
    front[at(56, 12)] = 6;

    std::string tmx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
        std::to_string(kCols) + "\" height=\"" + std::to_string(kRows) +
        "\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"6\" nextobjectid=\"5\">\n"
        " <properties>\n  <property name=\"title\" value=\"Meadow\"/>\n </properties>\n"
        " <tileset firstgid=\"1\" name=\"meadow\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"9\" columns=\"9\">\n"
        "  <image source=\"tiles.png\" trans=\"ff00ff\" width=\"144\" height=\"16\"/>\n"
        "  <tile id=\"0\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties></tile>\n"
        "  <tile id=\"1\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties></tile>\n"
        "  <tile id=\"2\"><properties><property name=\"solid\" type=\"bool\" value=\"true\"/></properties></tile>\n"
        "  <tile id=\"4\"><animation><frame tileid=\"4\" duration=\"400\"/><frame tileid=\"7\" duration=\"400\"/>"
        "</animation></tile>\n"
        "  <tile id=\"5\"><animation><frame tileid=\"5\" duration=\"250\"/><frame tileid=\"8\" duration=\"250\"/>"
        "</animation></tile>\n"
        "  <tile id=\"6\"><objectgroup draworder=\"index\"><object id=\"1\" x=\"0\" y=\"8\" width=\"16\" "
        "height=\"8\"/></objectgroup></tile>\n"
        " </tileset>\n"
        " <layer id=\"1\" name=\"clouds\" width=\"60\" height=\"15\">\n  " +
        kor_support::tmx_data(back, kCols, "csv", "") +
        "\n </layer>\n <objectgroup id=\"5\" name=\"decor\">\n"
        "  <object id=\"3\" gid=\"4\" x=\"150\" y=\"40\" width=\"48\" height=\"24\"/>\n"
        "  <object id=\"4\" gid=\"4\" x=\"520.5\" y=\"30\" width=\"32\" height=\"16\"/>\n"
        " </objectgroup>\n <layer id=\"2\" name=\"ground\" width=\"60\" height=\"15\">\n"
        "  <properties>\n   <property name=\"collision\" type=\"bool\" value=\"true\"/>\n  </properties>\n  " +
        kor_support::tmx_data(ground, kCols, "base64", "zlib") +
        "\n </layer>\n <layer id=\"3\" name=\"front\" width=\"60\" height=\"15\">\n  " +
        kor_support::tmx_data(front, kCols, "csv", "") +
        "\n </layer>\n <objectgroup id=\"4\" name=\"objects\">\n"
        "  <object id=\"1\" name=\"start\" type=\"spawn\" x=\"32\" y=\"208\"><point/></object>\n"
        "  <object id=\"2\" name=\"goal\" type=\"exit\" x=\"896\" y=\"176\" width=\"16\" height=\"32\"/>\n"
        " </objectgroup>\n</map>\n";
    FILE* f = fopen((dir + "/level.tmx").c_str(), "w");
    if (f == NULL) return 1;
    fputs(tmx.c_str(), f);
    fclose(f);
    return 0;
}
