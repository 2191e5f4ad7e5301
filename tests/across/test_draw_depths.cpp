// What the toolkit draws on a 16-bit display (the handheld's depth, 5-6-5),
// next to the same on a 32-bit one: colour-keyed frames (magenta and black
// keys, RLE-accelerated, clipped at the edges), blended text, and the
// background a sprite saved and put back. Every check runs on both depths;
// a new kind of frame (alpha frames, say) is one more row of frame_cases().
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "sprite_fixture.h"
#include "video/video_fonts.h"

using namespace kor_test::sprites;
using kor_test::pixel_at;
using kor_test::rgb_at;
using kor_test::snapshot;

namespace {

const int kW = 160, kH = 64;  // the display

// c as the display holds it: the bits its format keeps of each channel.
Uint32 mapped(SDL_Surface* s, RGB c)
{
    return SDL_MapRGB(s->format, (Uint8)c.r, (Uint8)c.g, (Uint8)c.b);
}

// Whether two colours are the same pixel on the display.
bool same_pixel(SDL_Surface* s, RGB a, RGB b)
{
    return mapped(s, a) == mapped(s, b);
}

// One kind of frame: the colour key of its info line, the colours painted
// across it, and what the display must show where the frame has paint p
// over background bg.
struct FrameCase {
    const char* name;
    const char* key;  // red green blue of the info line; red -1: no key
    std::vector<RGB> paints;
    std::function<RGB(SDL_Surface* display, RGB p, RGB bg)> expect;
};

// A keyed frame: paint that the display cannot tell from the key lets the
// background through; any other paint covers it. On 16 bits that takes in
// colours a few levels off the key, which 32 bits keep apart.
std::function<RGB(SDL_Surface*, RGB, RGB)> keyed_by(RGB key)
{
    return [key](SDL_Surface* d, RGB p, RGB bg) { return same_pixel(d, p, key) ? bg : p; };
}

RGB opaque(SDL_Surface*, RGB p, RGB)
{
    return p;
}

const RGB kNearMagenta16 = {250, 0, 252};  // the key's 5-6-5 pixel
const RGB kNearBlack16 = {4, 2, 6};        // black's 5-6-5 pixel

const std::vector<FrameCase>& frame_cases()
{
    static const std::vector<FrameCase> all = {
        {"magenta key", "255 0 255",
         {kMagenta, {200, 40, 40}, kNearMagenta16, {255, 0, 247}, {247, 0, 255}, {255, 4, 255}, kBlack},
         keyed_by(kMagenta)},
        {"black key", "0 0 0",
         {kBlack, {40, 200, 90}, kNearBlack16, {8, 0, 0}, {0, 4, 0}, {0, 0, 8}, kMagenta},
         keyed_by(kBlack)},
        {"no key", "-1 0 0",
         {kMagenta, kBlack, {90, 90, 200}, kNearMagenta16},
         opaque},
    };
    return all;
}

const int kFrameW = 30, kFrameH = 12;

// The paint at (x, y) of a frame: diagonal bands three pixels wide, so that
// runs of keyed and opaque pixels start and end everywhere along a row.
RGB paint_at(const FrameCase& c, int x, int y)
{
    return c.paints[(size_t)((x / 3 + y) % (int)c.paints.size())];
}

class DrawDepths : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(kW, kH, GetParam());
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->format->BitsPerPixel, GetParam());
    }
    void TearDown() override
    {
        seams::real_clock();
        seams::reset();
    }

    // Writes the case's frame and its info file into d, and loads it.
    void load_frame(const TempDir& d, const FrameCase& c, KOR_SpriteBase& set)
    {
        Image img(kFrameW, kFrameH);
        for (int y = 0; y < kFrameH; y++) {
            for (int x = 0; x < kFrameW; x++) img.set(x, y, paint_at(c, x, y));
        }
        ASSERT_TRUE(img.save_png(d.file("f.png")));
        d.write("info", std::string("FILES: 1\nf.png 100 ") + c.key + "\n");
        Loaded l = load(set, d.path());
        ASSERT_EQ(l.rc, 0) << l.out;
        ASSERT_EQ(set.mNumframes, 1);
        ASSERT_EQ(set.mAnim[0].image->format->BitsPerPixel, GetParam()) << "opaque frames take the display's format";
    }

    SDL_Surface* screen = nullptr;
};

TEST_P(DrawDepths, KeyedFramesShowTheBackgroundOnlyThroughTheirKey)
{
    // Inside, and cut by every edge.
    const int positions[][2] = {{5, 7}, {-4, 3}, {kW - 13, 2}, {20, -5}, {31, kH - 6}, {-7, -2}};
    for (const FrameCase& c : frame_cases()) {
        SCOPED_TRACE(c.name);
        TempDir d;
        KOR_SpriteBase set;
        ASSERT_NO_FATAL_FAILURE(load_frame(d, c, set));
        for (const auto& at : positions) {
            SCOPED_TRACE("at " + std::to_string(at[0]) + "," + std::to_string(at[1]));
            kor_test::fill_pattern(screen);
            std::vector<Uint32> before = snapshot(screen);
            std::vector<RGB> before_rgb;
            for (int y = 0; y < kH; y++) {
                for (int x = 0; x < kW; x++) before_rgb.push_back(rgb_at(screen, x, y));
            }
            KOR_Sprite s;
            s.init(&set, screen);
            s.set(at[0], at[1]);
            s.draw();

            int bad = 0, through = 0, covered = 0;
            for (int y = 0; y < kH; y++) {
                for (int x = 0; x < kW; x++) {
                    size_t i = (size_t)y * kW + x;
                    int fx = x - at[0], fy = y - at[1];
                    bool in_frame = fx >= 0 && fy >= 0 && fx < kFrameW && fy < kFrameH;
                    if (!in_frame) {
                        if (pixel_at(screen, x, y) != before[i] && bad++ == 0) {
                            ADD_FAILURE() << "(" << x << ", " << y << ") off the frame changed";
                        }
                        continue;
                    }
                    const RGB p = paint_at(c, fx, fy);
                    RGB want = c.expect(screen, p, before_rgb[i]);
                    RGB got = rgb_at(screen, x, y);
                    if (!same_pixel(screen, got, want) && bad++ == 0) {
                        ADD_FAILURE() << "(" << x << ", " << y << "), paint " << p << ": " << got << " instead of "
                                      << want;
                    }
                    (pixel_at(screen, x, y) == before[i] ? through : covered)++;
                }
            }
            EXPECT_EQ(bad, 0);
            EXPECT_GT(covered, 0);
            if (c.key[0] != '-') {
                EXPECT_GT(through, 0) << "the key lets the background through";
            }
            s.free();
        }
        set.free();
    }
}

// Channel value from `from` to `to` at coverage a (0 to 255).
int blend(int from, int to, int a)
{
    return from + (to - from) * a / 255;
}

// Whether v is a blend from `from` to `to` at a coverage within da levels of
// a, give or take step levels.
bool blended(int v, int from, int to, int a, int da, int step)
{
    int lo = blend(from, to, std::max(0, a - da)), hi = blend(from, to, std::min(255, a + da));
    if (lo > hi) std::swap(lo, hi);
    return v >= lo - step && v <= hi + step;
}

// Text in a colour over a background, and what the 16-bit display loses:
// every pixel is the background blended towards the colour by the glyph's
// coverage: untouched where the glyph has no coverage, the colour itself
// where it has full coverage, and in between a blend at that coverage,
// allowing for what SDL keeps of it (on 16 bits classic SDL 1.2 blends with
// the top 5 bits of the coverage) and for the channels' steps (8 levels at
// 16 bits; at 32 bits sdl12-compat's rounding lands up to 3 levels short).
TEST_P(DrawDepths, BlendedTextBlendsItsEdgesIntoTheBackground)
{
    struct TextCase {
        const char* name;
        RGB colour, background;
    };
    const TextCase cases[] = {
        {"white on grey-blue, the demo's credit", {255, 255, 255}, {40, 80, 120}},
        {"violet on dark yellow", {185, 0, 255}, {217, 207, 44}},
        {"black on light blue", {0, 0, 0}, {155, 255, 255}},
    };
    const int coverage_slack = GetParam() == 16 ? 8 : 1, step = GetParam() == 16 ? 9 : 3;
    const char* text = "KOR on 16 bits: Wave";
    KOR_Font font;
    {
        StdoutCapture quiet;
        ASSERT_EQ(font.LoadTTF(kor_test::freesans_path(), 18), 0);
    }
    font.mode = TEXT_BLENDED;
    TTF_Font* same = TTF_OpenFont(kor_test::freesans_path().c_str(), 18);
    ASSERT_NE(same, nullptr);
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* glyphs = TTF_RenderText_Blended(same, text, white);  // its alpha is the coverage
    ASSERT_NE(glyphs, nullptr);
    TTF_CloseFont(same);
    const int x0 = 3, y0 = 20;

    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        kor_test::fill(screen, c.background);
        RGB bg = rgb_at(screen, 0, 0);
        font.color = {(Uint8)c.colour.r, (Uint8)c.colour.g, (Uint8)c.colour.b, 0};
        {
            StdoutCapture quiet;
            font.draw(text, screen, x0, y0);
        }
        int bad = 0, partial = 0, full = 0;
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++) {
                int a = 0;
                if (x >= x0 && y >= y0 && x < x0 + glyphs->w && y < y0 + glyphs->h) {
                    Uint8 r, g, b, alpha;
                    SDL_GetRGBA(pixel_at(glyphs, x - x0, y - y0), glyphs->format, &r, &g, &b, &alpha);
                    a = alpha;
                }
                RGB want = {blend(bg.r, c.colour.r, a), blend(bg.g, c.colour.g, a), blend(bg.b, c.colour.b, a)};
                RGB got = rgb_at(screen, x, y);
                bool ok = a == 0 || a == 255 ? same_pixel(screen, got, want)
                                             : blended(got.r, bg.r, c.colour.r, a, coverage_slack, step) &&
                                                   blended(got.g, bg.g, c.colour.g, a, coverage_slack, step) &&
                                                   blended(got.b, bg.b, c.colour.b, a, coverage_slack, step);
                full += a == 255;
                partial += a > 0 && a < 255;
                if (!ok && bad++ == 0) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") coverage " << a << ": " << got << " instead of "
                                  << want;
                }
            }
        }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(full, 20) << "the text's stems are drawn in its colour";
        EXPECT_GT(partial, 20) << "the text's edges are blended";
    }
    SDL_FreeSurface(glyphs);
    font.free();
}

// Saving the background under a sprite, drawing it and putting the
// background back leaves the display as it was, pixel for pixel, wherever
// the sprite stands and whichever frame it drew.
TEST_P(DrawDepths, ClearBgAfterUpdateBgRestoresTheDisplayExactly)
{
    check_background_restored_everywhere(screen);
}

INSTANTIATE_TEST_SUITE_P(Bpp, DrawDepths, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "bits";
                         });

}  // namespace
