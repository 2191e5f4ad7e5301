#ifndef KOR_TEST_MAP_FIXTURE_H
#define KOR_TEST_MAP_FIXTURE_H

// Maps made for the tests: tileset images whose every pixel differs (so a
// tile cut from the wrong place, flipped the wrong way or drawn one pixel
// off shows), and TMX text built around layers of generated gids.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "map/map_tmx.h"
#include "support/tmx_writer.h"

namespace map_fixture {

using kor_test::Image;
using kor_test::RGB;
using kor_test::TempDir;

const RGB kMagenta = {255, 0, 255};

// A tile's pixel: the tile's own hue in red, x and y in green and blue, so
// that no two pixels of a tileset are alike; a diagonal of magenta (the
// trans colour of the tests) in every tile.
inline RGB tile_pixel(int tile, int x, int y)
{
    if (x == y) return kMagenta;
    return {40 + (tile * 37) % 200, 8 + x * 7 % 248, 8 + y * 7 % 248};
}

// A grid tileset image: cols x rows tiles of tw x th with margin and
// spacing, white between the tiles. alpha: per-tile alpha by column of the
// tile's pixels (0, 96, 255 cycling) instead of opaque pixels.
inline Image tileset_image(int cols, int rows, int tw, int th, int margin, int spacing, bool alpha = false)
{
    int w = 2 * margin + cols * tw + (cols - 1) * spacing, h = 2 * margin + rows * th + (rows - 1) * spacing;
    Image img(w, h, {255, 255, 255});
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            for (int y = 0; y < th; y++)
                for (int x = 0; x < tw; x++) {
                    int a = 255;
                    if (alpha) {
                        const int alphas[3] = {0, 96, 255};
                        a = alphas[(x / 3) % 3];
                    }
                    img.set(margin + c * (tw + spacing) + x, margin + r * (th + spacing) + y,
                            tile_pixel(r * cols + c, x, y), a);
                }
    return img;
}

// Layer gids: every cell a tile of [firstgid, firstgid + count) or empty,
// in a pattern of the seed; flips: the three flip flags in every combination.
inline std::vector<uint32_t> gids(int w, int h, int firstgid, int count, int seed, bool flips = false,
                                  int empty_every = 5)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int k = x * 7 + y * 13 + seed * 3;
            if (empty_every > 0 && k % empty_every == 0) {
                out.push_back(0);
                continue;
            }
            uint32_t g = (uint32_t)(firstgid + k % count);
            if (flips) g |= (uint32_t)((x + y * 3 + seed) % 8) << 29;
            out.push_back(g);
        }
    return out;
}

inline std::string map_head(int w, int h, int tw, int th, const std::string& extra = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" tiledversion=\"1.8.2\" "
           "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" + std::to_string(tw) +
           "\" tileheight=\"" + std::to_string(th) + "\" infinite=\"0\" nextlayerid=\"9\" nextobjectid=\"9\"" +
           extra + ">\n";
}

inline std::string tileset(int firstgid, const std::string& name, const std::string& image, int iw, int ih, int tw,
                           int th, int margin = 0, int spacing = 0, const std::string& trans = "",
                           const std::string& inner = "")
{
    int cols = (iw - margin + spacing) / (tw + spacing), rows = (ih - margin + spacing) / (th + spacing);
    return " <tileset firstgid=\"" + std::to_string(firstgid) + "\" name=\"" + name + "\" tilewidth=\"" +
           std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\" spacing=\"" + std::to_string(spacing) +
           "\" margin=\"" + std::to_string(margin) + "\" tilecount=\"" + std::to_string(cols * rows) +
           "\" columns=\"" + std::to_string(cols) + "\">\n" + inner + "  <image source=\"" + image + "\"" +
           (trans.empty() ? "" : " trans=\"" + trans + "\"") + " width=\"" + std::to_string(iw) + "\" height=\"" +
           std::to_string(ih) + "\"/>\n </tileset>\n";
}

inline std::string layer(int id, const std::string& name, int w, int h, const std::vector<uint32_t>& g,
                         const std::string& encoding = "csv", const std::string& compression = "",
                         const std::string& extra = "")
{
    return " <layer id=\"" + std::to_string(id) + "\" name=\"" + name + "\" width=\"" + std::to_string(w) +
           "\" height=\"" + std::to_string(h) + "\"" + extra + ">\n  " +
           kor_support::tmx_data(g, w, encoding, compression) + "\n </layer>\n";
}

// The layered map's size in cells and its cells' side in pixels.
const int W = 12, H = 9, T = 16;

// The maps of the map tests: a display, three tileset images in a
// directory of their own, loads with the log captured and a layered map.
class MapTest : public ::testing::Test {
protected:
    TempDir dir;
    SDL_Surface* screen = NULL;

    void SetUp() override
    {
        screen = kor_test::open_display(320, 240, 32);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(tileset_image(4, 3, 16, 16, 0, 0).save_png(dir.file("tiles.png")));
        ASSERT_TRUE(tileset_image(2, 1, 24, 32, 0, 0).save_png(dir.file("big.png")));
        ASSERT_TRUE(tileset_image(2, 2, 16, 16, 0, 0, true).save_png_rgba(dir.file("alpha.png")));
    }

    // Loads text as a map file; the log goes into *out when given.
    int load(KOR_Map& map, const std::string& text, std::string* out = NULL)
    {
        std::string path = dir.write("m.tmx", text);
        kor_test::StdoutCapture log;
        int status = map.LoadTMX(path.c_str());
        std::string o = log.finish();
        if (out != NULL) *out = o;
        return status;
    }

    // A 3-layer map: opaque ground, keyed big tiles reaching above their
    // cells, and alpha tiles with flips.
    std::string layered_map()
    {
        std::vector<uint32_t> big = gids(W, H, 13, 2, 3, false, 3);
        return map_head(W, H, T, T) + tileset(1, "tiles", "tiles.png", 64, 48, 16, 16, 0, 0, "ff00ff") +
               tileset(13, "big", "big.png", 48, 32, 24, 32, 0, 0, "ff00ff") +
               tileset(15, "alpha", "alpha.png", 32, 32, 16, 16) + layer(1, "ground", W, H, gids(W, H, 1, 12, 1, false, 0)) +
               layer(2, "big", W, H, big, "base64", "zlib") + layer(3, "glass", W, H, gids(W, H, 15, 4, 2, true, 2)) +
               "</map>\n";
    }
};

}  // namespace map_fixture

#endif
