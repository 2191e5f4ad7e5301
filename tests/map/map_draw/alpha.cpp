// Alpha tiles as the map draws them: from the toolkit's exact alpha runs,
// the same pixels as an alpha image drawn as sprite frames are drawn
// (KOR_Surface::draw after convert()), on every display depth, faded
// layers included; at 16 bits their faintest pixels are left out as a
// sprite's are (KOR_SetAlphaThreshold).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "map/map_draw.h"
#include "map/map_tmx.h"
#include "map_fixture.h"
#include "video/video_alpha.h"
#include "video/video_basic.h"

using namespace map_fixture;

namespace {

class MapDrawAlpha : public MapTest {};

const int kTiles = 4;

// The alpha of pixel (x, y) of tile t: every value a draw treats apart
// (0, the faint ones below the 16-bit threshold, the threshold itself,
// translucent, 254 and 255), in runs and alone.
int ramp_alpha(int t, int x, int y)
{
    static const int values[] = {0, 1, 8, 15, 16, 17, 40, 96, 128, 160, 200, 250, 254, 255, 255, 0};
    return values[(x + y * 3 + t * 5) % 16];
}

RGB ramp_colour(int t, int x, int y)
{
    return {(30 + t * 50 + x * 9) % 256, (200 - y * 11 + t * 17) % 256, (x * y * 3 + 60) % 256};
}

// The four tiles side by side, the tileset's image.
Image ramp_tileset()
{
    Image set(kTiles * T, T);
    for (int t = 0; t < kTiles; t++)
        for (int y = 0; y < T; y++)
            for (int x = 0; x < T; x++) set.set(t * T + x, y, ramp_colour(t, x, y), ramp_alpha(t, x, y));
    return set;
}

// The tile t as an image of its own, its alpha scaled by a layer's
// opacity (out of 255) as the map fades a tile.
Image tile_image(int t, int opacity)
{
    Image img(T, T);
    for (int y = 0; y < T; y++)
        for (int x = 0; x < T; x++) img.set(x, y, ramp_colour(t, x, y), (ramp_alpha(t, x, y) * opacity + 127) / 255);
    return img;
}

// A map of one row of the four tiles on a layer of the given opacity.
std::string ramp_map(const std::string& opacity)
{
    std::vector<uint32_t> g;
    for (int t = 0; t < kTiles; t++) g.push_back((uint32_t)(1 + t));
    return map_head(kTiles, 1, T, T) + tileset(1, "ramp", "ramp.png", kTiles * T, T, T, T) +
           layer(1, "l", kTiles, 1, g, "csv", "", " opacity=\"" + opacity + "\"") + "</map>\n";
}

// The tiles drawn as alpha images (sprite frames' runs) at their cells.
std::vector<Uint32> drawn_as_images(const TempDir& dir, SDL_Surface* screen, int opacity)
{
    kor_test::fill_pattern(screen);
    for (int t = 0; t < kTiles; t++) {
        std::string path = dir.file("tile" + std::to_string(t) + ".png");
        EXPECT_TRUE(tile_image(t, opacity).save_png_rgba(path));
        KOR_Surface img;
        kor_test::StdoutCapture quiet;
        EXPECT_EQ(img.LoadIMG(path), 0);
        EXPECT_EQ(img.convert(), 0);
        img.x = t * T + 5;
        img.y = 3;
        img.draw(screen);
        img.free();
    }
    return kor_test::snapshot(screen);
}

std::vector<Uint32> drawn_by_map(KOR_Map& map, SDL_Surface* screen)
{
    kor_test::fill_pattern(screen);
    map.draw(screen, -5, -3);
    return kor_test::snapshot(screen);
}

TEST_F(MapDrawAlpha, AlphaTilesArePixelForPixelAlphaSpritesAtEveryDepth)
{
    ASSERT_TRUE(ramp_tileset().save_png_rgba(dir.file("ramp.png")));
    struct Look {
        const char* opacity;
        int alpha;
    } looks[] = {{"1", 255}, {"0.6", 153}};
    for (int bpp : {16, 24, 32}) {
        SDL_Surface* display = kor_test::open_display(160, 40, bpp);
        ASSERT_NE(display, nullptr);
        for (const Look& look : looks) {
            KOR_Map map;
            std::string out;
            ASSERT_EQ(load(map, ramp_map(look.opacity), &out), 0) << out;
            EXPECT_SAME_PIXELS(drawn_as_images(dir, display, look.alpha), drawn_by_map(map, display), display)
                << bpp << " bits, opacity " << look.opacity;
            map.free();
        }
    }
}

TEST_F(MapDrawAlpha, TheFaintAlphaThresholdLeavesOutAMapsFaintestPixelsAtSixteenBits)
{
    ASSERT_TRUE(ramp_tileset().save_png_rgba(dir.file("ramp.png")));
    // Pixels of alpha 1 to 15 are not drawn at 16 bits (the default
    // threshold of 16), but are at 32 bits and, at 16, with threshold 0.
    struct Case {
        int bpp;
        int threshold;
        bool faint_drawn;
    } cases[] = {{16, KOR_ALPHA_THRESHOLD_DEFAULT, false}, {16, 0, true}, {32, KOR_ALPHA_THRESHOLD_DEFAULT, true}};
    for (const Case& c : cases) {
        SDL_Surface* display = kor_test::open_display(160, 40, c.bpp);
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(KOR_SetAlphaThreshold(c.threshold), 0);
        KOR_Map map;
        ASSERT_EQ(load(map, ramp_map("1")), 0);
        kor_test::fill_pattern(display);
        std::vector<Uint32> before = kor_test::snapshot(display);
        std::vector<Uint32> after = drawn_by_map(map, display);
        int faint = 0, faint_changed = 0;
        for (int t = 0; t < kTiles; t++)
            for (int y = 0; y < T; y++)
                for (int x = 0; x < T; x++) {
                    int a = ramp_alpha(t, x, y);
                    size_t at = (size_t)(y + 3) * display->w + (size_t)(t * T + x + 5);
                    if (a >= 1 && a <= 15) {
                        faint++;
                        faint_changed += after[at] != before[at];
                    }
                }
        ASSERT_GT(faint, 0);
        if (c.faint_drawn) EXPECT_GT(faint_changed, faint / 4) << c.bpp << " bits, threshold " << c.threshold;
        else EXPECT_EQ(faint_changed, 0) << c.bpp << " bits, threshold " << c.threshold;
        EXPECT_SAME_PIXELS(drawn_as_images(dir, display, 255), after, display)
            << "as sprites, " << c.bpp << " bits, threshold " << c.threshold;
        map.free();
    }
    KOR_SetAlphaThreshold(KOR_ALPHA_THRESHOLD_DEFAULT);
}

}  // namespace
