// Images put into the display's format (KOR_Surface::convert and
// KOR_SurfaceConvert) and the alpha test behind it (KOR_SurfaceHasAlpha),
// at 32 and 16 bits per pixel.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "kor_expect.h"
#include "block_fixture.h"
#include "kor_test.h"
#include "video/video_basic.h"

using kor_test::data_path;
using kor_test::fill;
using kor_test::HasSubstr;
using kor_test::Image;
using kor_test::lines;
using kor_test::RGB;
using kor_test::rgb_at;
using kor_test::shown;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

using namespace kor_test::blocks;

class SurfaceConvert : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(320, 240, GetParam());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override { seams::reset(); }
    SDL_Surface* screen = nullptr;
};

}  // namespace

TEST(SurfaceConvertAlpha, OnlyAnAlphaChannelWithAPixelNotOpaqueCounts)
{
    ASSERT_NE(kor_test::open_display(), nullptr);
    struct Case {
        const char* what;
        std::string file;  // in tests/data, or "" for the fixture
        int alpha;         // alpha of the fixture's pixel (1, 1); -1: saved without alpha
        int want;
    };
    const Case cases[] = {
        {"RGB", "", -1, 0},
        {"RGBA opaque everywhere", "", 255, 0},
        {"RGBA with one pixel at 254", "", 254, 1},
        {"RGBA with one transparent pixel", "", 0, 1},
        {"8-bit palette", "pngsuite/basn3p08.png", 0, 0},
        {"palette with one transparent entry (a colour key)", "pngsuite/ftbbn3p08.png", 0, 0},
        {"truecolour with alpha", "pngsuite/basn6a08.png", 0, 1},
        {"grey with alpha", "pngsuite/basn4a08.png", 0, 1},
    };
    TempDir d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* s = c.file.empty() ? load_png(d, fixture(c.alpha), c.alpha >= 0)
                                        : IMG_Load(data_path(c.file).c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(KOR_SurfaceHasAlpha(s), c.want);
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(KOR_SurfaceHasAlpha(nullptr), 0);
}

// KOR_SurfaceConvert: alpha kept for real alpha, the display's own format
// with the colour key otherwise; drawn, both show what the image holds.
TEST_P(SurfaceConvert, IntoTheDisplayFormatWithAlphaOrKey)
{
    TempDir d;
    struct Case {
        const char* what;
        bool rgba;
        int alpha;  // of pixel (1, 1)
        bool key;   // magenta keyed before the conversion
    };
    const Case cases[] = {
        {"24-bit", false, 255, false},
        {"24-bit keyed", false, 255, true},
        {"RGBA opaque everywhere, keyed", true, 255, true},
        {"RGBA with a half pixel", true, 128, false},
        {"RGBA with a half pixel, keyed: the key becomes transparent", true, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Surface* img = load_png(d, fixture(c.alpha), c.rgba);
        ASSERT_NE(img, nullptr);
        if (c.key) SDL_SetColorKey(img, SDL_SRCCOLORKEY, SDL_MapRGB(img->format, 255, 0, 255));
        SDL_Surface* conv = KOR_SurfaceConvert(img);
        ASSERT_NE(conv, nullptr);
        bool alpha = c.alpha < 255;
        if (alpha) {
            EXPECT_NE(conv->format->Amask, 0u);
            EXPECT_NE(conv->flags & SDL_SRCALPHA, 0u);
        } else {
            EXPECT_EQ(conv->format->BitsPerPixel, screen->format->BitsPerPixel);
            EXPECT_EQ(conv->format->Rmask, screen->format->Rmask);
            EXPECT_EQ(conv->format->Gmask, screen->format->Gmask);
            EXPECT_EQ(conv->format->Bmask, screen->format->Bmask);
            EXPECT_EQ(conv->format->Amask, 0u);
            EXPECT_EQ((conv->flags & SDL_SRCCOLORKEY) != 0, c.key);
        }
        const RGB ground = {3, 250, 3};
        fill(screen, ground);
        ZUL_SurfaceDraw(screen, conv, 0, 0);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                if (alpha && x == 1 && y == 1) continue;  // blended: the frame tests measure it
                RGB want = (c.key && x == 0 && y == 0) ? ground : pixel_rgb(x, y);
                EXPECT_EQ(rgb_at(screen, x, y), shown(screen, want)) << "at " << x << "," << y;
            }
        SDL_FreeSurface(conv);
        SDL_FreeSurface(img);
    }
    EXPECT_EQ(KOR_SurfaceConvert(nullptr), nullptr);
}

TEST_P(SurfaceConvert, RecordConvertsInPlaceOrSaysWhyNot)
{
    TempDir d;
    ASSERT_TRUE(fixture().save_png(d.file("rgb.png")));
    ASSERT_TRUE(fixture(0).save_png_rgba(d.file("rgba.png")));

    // Success: no line, the image replaced by its display-format copy.
    for (const char* name : {"rgb.png", "rgba.png"}) {
        SCOPED_TRACE(name);
        KOR_Surface s;
        {
            StdoutCapture cap;
            ASSERT_EQ(s.LoadIMG(d.file(name).c_str()), 0);
            cap.finish();
        }
        SDL_Surface* before = s.surface;
        long freed = seams::state().surfaces_freed;
        StdoutCapture cap;
        EXPECT_EQ(s.convert(), 0);
        EXPECT_EQ(cap.finish(), "");
        ASSERT_NE(s.surface, nullptr);
        EXPECT_NE(s.surface, before);
        EXPECT_EQ(seams::state().surfaces_freed - freed, 1) << "the loaded image is released";
        if (std::string(name) == "rgba.png") EXPECT_NE(s.surface->format->Amask, 0u);
        else EXPECT_EQ(s.surface->format->BitsPerPixel, screen->format->BitsPerPixel);
        fill(screen, {0, 0, 0});
        {
            StdoutCapture quiet;
            s.draw(screen);
        }
        EXPECT_EQ(rgb_at(screen, 4, 3), shown(screen, pixel_rgb(4, 3)));
        EXPECT_EQ(s.convert(), 0) << "converting again is harmless";
        s.free();
    }

    // Failures leave the record as it was.
    struct Failure {
        const char* what;
        const char* file;  // null: no image
        int fail_at;  // the SDL_CreateRGBSurface call that fails; 0 none
        const char* line;
    };
    const Failure failures[] = {
        {"no image", nullptr, 0, "*KOR_Surface.convert: ERROR no image to convert\n"},
        {"conversion fails", "rgb.png", 1,
         "*KOR_Surface.convert: ERROR converting the image to the display format: test seam: "
         "SDL_CreateRGBSurface fails\n"},
        {"alpha conversion fails", "rgba.png", 1,
         "*KOR_Surface.convert: ERROR converting the image to the display format: test seam: "
         "SDL_CreateRGBSurface fails\n"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        KOR_Surface s;
        s.x = 7;
        if (f.file != nullptr) {
            StdoutCapture cap;
            ASSERT_EQ(s.LoadIMG(d.file(f.file).c_str()), 0);
        }
        SDL_Surface* before = s.surface;
        seams::reset();
        seams::state().create_surface_fail_at = f.fail_at;
        StdoutCapture cap;
        EXPECT_EQ(s.convert(), 1);
        EXPECT_EQ(cap.finish(), f.line);
        EXPECT_EQ(s.surface, before);
        EXPECT_EQ(s.x, 7);
        EXPECT_EQ(seams::state().surfaces_freed, 0);
        s.free();
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfaceConvert, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "bpp"; });
