// The logical display's limits: the pixels of the display and of the
// logical picture, at the limit and one row past it, each opened in a
// time-limited child whose memory growth is measured on the SDL in use, and
// positions anywhere in the int range mapped to the picture.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "engine/engine_display.h"

using kor_test::lines;
using kor_test::StdoutCapture;

namespace {

KOR_DisplaySettings settings(int lw, int lh, int display_w, int display_h)
{
    KOR_DisplaySettings s;
    memset(&s, 0, sizeof s);
    s.logical_w = lw;
    s.logical_h = lh;
    s.bpp = 32;
    s.display_w = display_w;
    s.display_h = display_h;
    return s;
}

bool compat()
{
    return SDL_Linked_Version()->patch >= 50;
}

// The most a display at the limit may add to the process, with the logical
// picture: about 4 bytes a display pixel on classic SDL, 12 on
// sdl12-compat, and 4 a logical pixel (engine_display.h), with 64 MiB over.
long max_growth_kb(long long display_pixels, long long logical_pixels)
{
    const long long per_pixel = compat() ? 12 : 4;
    return (long)((display_pixels * per_pixel + logical_pixels * 4) / 1024 + 64 * 1024);
}

class DisplayLimits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(kor_test::open_display(8, 8, 32), nullptr); }
    void TearDown() override { KOR_DisplayClose(); }
};

}  // namespace

TEST_F(DisplayLimits, DisplayAndPictureAreHeldToTheirPixelsBeforeSdlSeesThem)
{
    const int w = 8192, h = (int)(KOR_DISPLAY_MAX_PIXELS / 8192);  // 8192x4096: at the limit
    struct Case {
        const char* name;
        KOR_DisplaySettings s;
        std::string refusal;  // empty: opens
        long long display_pixels, logical_pixels;
    };
    const std::string limit = std::to_string(KOR_DISPLAY_MAX_PIXELS);
    const std::vector<Case> cases = {
        {"display at the limit", settings(320, 240, w, h), "", (long long)w * h, 320 * 240},
        {"display a row past it", settings(320, 240, w, h + 1),
         "*KOR_Display.open: ERROR the display of 8192x4097 is 33562624 pixels, over the limit of " + limit +
             " (KOR_DISPLAY_MAX_PIXELS)",
         0, 0},
        {"the largest sizes", settings(320, 240, 16383, 16383),
         "*KOR_Display.open: ERROR the display of 16383x16383 is 268402689 pixels, over the limit of " + limit +
             " (KOR_DISPLAY_MAX_PIXELS)",
         0, 0},
        {"picture and window at the limit", settings(w, h, 0, 0), "", (long long)w * h, (long long)w * h},
        {"picture a row past it", settings(w, h + 1, 640, 480),
         "*KOR_Display.open: ERROR the logical picture of 8192x4097 is 33562624 pixels, over the limit of " + limit +
             " (KOR_DISPLAY_MAX_PIXELS)",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kor_test::Limited r = kor_test::run_limited([&] {
            SDL_Surface* logical = KOR_DisplayOpen(c.s);
            if ((logical != NULL) != c.refusal.empty()) return 1;
            if (logical == NULL) return 0;
            // A present touches every pixel of both, so that they are resident.
            memset(logical->pixels, 0x5a, (size_t)logical->h * logical->pitch);
            return KOR_Present(logical);
        });
        ASSERT_EQ(r.signal, 0) << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> got = lines(r.out);
        if (c.refusal.empty()) {
            ASSERT_EQ(got.size(), 1u) << r.out;
            EXPECT_THAT(got[0], kor_test::StartsWith("*KOR_Display.open: logical "));
            EXPECT_LT(r.grown_kb, max_growth_kb(c.display_pixels, c.logical_pixels));
            printf("[ measured ] %s on %s: %ld MiB grown\n", c.name, compat() ? "sdl12-compat" : "classic SDL",
                   r.grown_kb / 1024);
        } else {
            EXPECT_EQ(got, std::vector<std::string>{c.refusal});
            EXPECT_LT(r.grown_kb, 16 * 1024);
        }
    }
}

TEST_F(DisplayLimits, AResizeOrToggleOverTheLimitKeepsTheDisplay)
{
    KOR_DisplaySettings s = settings(320, 240, 640, 480);
    s.resizable = 1;
    ASSERT_NE(KOR_DisplayOpen(s), nullptr);
    StdoutCapture out;
    EXPECT_EQ(KOR_DisplayResize(16383, 16383), 1);
    EXPECT_EQ(KOR_DisplayResize(8193, 4096), 1);
    EXPECT_EQ(lines(out.finish()), (std::vector<std::string>{
        "*KOR_Display.resize: ERROR the display of 16383x16383 is 268402689 pixels, over the limit of 33554432 "
        "(KOR_DISPLAY_MAX_PIXELS)",
        "*KOR_Display.resize: ERROR the display of 8193x4096 is 33558528 pixels, over the limit of 33554432 "
        "(KOR_DISPLAY_MAX_PIXELS)"}));
    EXPECT_EQ(KOR_DisplayCurrent()->display->w, 640);
    EXPECT_EQ(KOR_DisplayCurrent()->display->h, 480);
    // Fullscreen at the display size the settings give, over the limit: refused.
    KOR_DisplayClose();
    KOR_DisplaySettings big = settings(320, 240, 640, 480);
    ASSERT_NE(KOR_DisplayOpen(big), nullptr);
    KOR_Display* d = const_cast<KOR_Display*>(KOR_DisplayCurrent());
    d->settings.display_w = 16383;
    d->settings.display_h = 16383;
    StdoutCapture toggled;
    EXPECT_EQ(KOR_DisplayToggleFullscreen(), 1);
    EXPECT_EQ(lines(toggled.finish()), std::vector<std::string>{
        "*KOR_Display.toggleFullscreen: ERROR the display of 16383x16383 is 268402689 pixels, over the limit of "
        "33554432 (KOR_DISPLAY_MAX_PIXELS)"});
    EXPECT_EQ(KOR_DisplayCurrent()->fullscreen, 0);
}

// Positions at the int limits with borders on every side: the offset is
// taken away in 64 bits (no overflow for the sanitizers to find) and the
// position held to the picture's nearest edge.
TEST_F(DisplayLimits, PositionsAtTheIntLimitsAreHeldToThePicture)
{
    KOR_DisplaySettings s = settings(100, 50, 640, 480);  // picture 600x300 at 20,90
    ASSERT_NE(KOR_DisplayOpen(s), nullptr);
    ASSERT_GT(KOR_DisplayCurrent()->map.dst_x, 0);
    ASSERT_GT(KOR_DisplayCurrent()->map.dst_y, 0);
    struct Case {
        int x, y, lx, ly, inside;
    };
    const std::vector<Case> cases = {
        {INT_MIN, INT_MIN, 0, 0, 0},      {INT_MAX, INT_MAX, 99, 49, 0}, {INT_MIN, INT_MAX, 0, 49, 0},
        {INT_MAX, INT_MIN, 99, 0, 0},     {INT_MIN + 1, 100, 0, 1, 0},   {20, 90, 0, 0, 1},
        {619, 389, 99, 49, 1},            {620, 390, 99, 49, 0},
    };
    for (const Case& c : cases) {
        int lx = -1, ly = -1;
        EXPECT_EQ(KOR_DisplayToLogical(c.x, c.y, &lx, &ly), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(lx, c.lx) << c.x << "," << c.y;
        EXPECT_EQ(ly, c.ly) << c.x << "," << c.y;
    }
}
