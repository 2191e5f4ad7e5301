// Drawing a sprite (and saving, restoring and presenting what it changed)
// allocates nothing: no surface is made or released, and no malloc, calloc,
// realloc or operator new happens (counted by the alloc_fail seam, linked
// into this program), once each frame has been
// drawn for the first time (the first blit of a keyed frame encodes it);
// and it writes no log line.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "alloc_fail.h"
#include "kor_test.h"
#include "video/video_basic.h"
#include "video/video_sprites.h"

using kor_test::Image;
using kor_test::RGB;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

// Surfaces and heap blocks made while a loop runs.
struct Allocations {
    long surfaces_created, surfaces_freed, heap;
};

template <typename Loop>
Allocations during(Loop loop)
{
    long created = seams::state().surfaces_created, freed = seams::state().surfaces_freed;
    alloc_fail::arm(0);
    loop();
    long heap_used = alloc_fail::disarm();
    return {seams::state().surfaces_created - created, seams::state().surfaces_freed - freed, heap_used};
}

void expect_none(const Allocations& a, const char* what)
{
    EXPECT_EQ(a.surfaces_created, 0) << what;
    EXPECT_EQ(a.surfaces_freed, 0) << what;
    EXPECT_EQ(a.heap, 0) << what;
}

// Three keyed frames of 40 ms, one without a key and one with alpha (drawn
// from its runs, blended), on a display of the parameter's bits per pixel:
// the sprite draws the keyed frames from their runs, the frame without a
// key through SDL's blit.
class SpriteAllocation : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        screen_ = kor_test::open_display(160, 120, GetParam());
        ASSERT_NE(screen_, nullptr);
        Image frame(24, 20, {255, 0, 255});
        frame.fill_rect(4, 3, 15, 13, {20, 140, 60});
        ASSERT_TRUE(frame.save_png(dir_.file("a.png")));
        Image soft(24, 20, {200, 100, 50});
        for (int y = 0; y < soft.h; y++)
            for (int x = 0; x < soft.w; x++) soft.set(x, y, {200, 100, 50}, (x * 40 + y * 7) % 256);
        ASSERT_TRUE(soft.save_png_rgba(dir_.file("soft.png")));
        dir_.write("info", "FILES: 5\na.png 40 255 0 255\na.png\na.png\na.png 40 -1 0 0\nsoft.png 40 -1 0 0\n");
        StdoutCapture quiet;
        ASSERT_EQ(set_.init(dir_.path().c_str()), 0);
        quiet.finish();
        ASSERT_EQ(set_.mNumframes, 5);
        seams::use_virtual_clock(1000);
        sprite_.init(&set_, screen_);
        sprite_.setSpeed(1.0f);
        sprite_.rewind();
        kor_test::fill(screen_, {1, 2, 3});
    }
    void TearDown() override
    {
        seams::real_clock();
        sprite_.free();
        set_.free();
    }

    // Steps the clock past a frame's pause and draws, so that the frame
    // changes on every draw. Returns the number of changes seen.
    int draws(int n, bool with_background)
    {
        int changes = 0;
        for (int i = 0; i < n; i++) {
            int before = sprite_.getFrame();
            seams::set_clock(seams::state().clock_ms + 41);
            sprite_.set(10 + i % 50, 20 + i % 30);
            if (with_background) sprite_.updateBG();
            sprite_.draw();
            if (with_background) sprite_.clearBG();
            if (sprite_.getFrame() != before) changes++;
        }
        return changes;
    }

    SDL_Surface* screen_ = NULL;
    TempDir dir_;
    KOR_SpriteBase set_;
    KOR_Sprite sprite_;
};

}  // namespace

TEST_P(SpriteAllocation, DrawingAllocatesNothing)
{
    draws(8, false);  // every frame drawn once
    int changes = 0;
    expect_none(during([&] { changes = draws(400, false); }), "draw");
    EXPECT_EQ(changes, 400);
}

TEST_P(SpriteAllocation, SavingAndRestoringTheBackgroundAllocatesNothing)
{
    draws(8, true);
    int changes = 0;
    expect_none(during([&] { changes = draws(400, true); }), "updateBG, draw, clearBG");
    EXPECT_EQ(changes, 400);
}

TEST_P(SpriteAllocation, PresentingWhatChangedAllocatesNothing)
{
    draws(8, true);
    KOR_SpritePresent(screen_, &sprite_, 1);
    seams::state().updated_rects.reserve(2000);  // the seam's own record of the rectangles
    // What SDL itself allocates to update those rectangles (sdl12-compat on
    // ARM allocates a few blocks of its own) is the baseline: the toolkit
    // adds nothing to it.
    SDL_Rect area = {0, 0, 40, 40};
    SDL_UpdateRects(screen_, 1, &area);
    const Allocations sdl = during([&] {
        for (int i = 0; i < 400; i++) SDL_UpdateRects(screen_, 1, &area);
    });
    Allocations kor = during([&] {
        for (int i = 0; i < 400; i++) {
            draws(1, true);
            KOR_SpritePresent(screen_, &sprite_, 1);
        }
    });
    EXPECT_LE(kor.heap, sdl.heap) << "SDL_UpdateRects alone allocates " << sdl.heap;
    kor.heap = 0;
    expect_none(kor, "updateBG, draw, clearBG, KOR_SpritePresent");
    EXPECT_GE(seams::state().updated_rects.size(), 800u);
}

// The frame path writes no line at the default log level, wherever the
// sprite stands: inside, across each edge, fully off the display.
TEST_P(SpriteAllocation, AFrameWritesNoLogLine)
{
    const int places[][2] = {{10, 20}, {-5, 30}, {150, 40}, {30, -8}, {40, 110}, {-30, -30}, {200, 200}};
    StdoutCapture cap;
    for (int round = 0; round < 3; round++) {
        for (const auto& p : places) {
            seams::set_clock(seams::state().clock_ms + 41);
            sprite_.clearBG();
            sprite_.set(p[0], p[1]);
            sprite_.updateBG();
            sprite_.draw();
            KOR_SpritePresent(screen_, &sprite_, 1);
        }
    }
    EXPECT_EQ(cap.finish(), "");
}

// An image with alpha converted for the display is blended from its pixels
// on every draw, inside the target and across its edges: nothing is
// allocated and nothing is written.
TEST_P(SpriteAllocation, DrawingAConvertedImageWithAlphaAllocatesNothing)
{
    KOR_Surface image;
    StdoutCapture quiet;
    ASSERT_EQ(image.LoadIMG(dir_.file("soft.png").c_str()), 0);
    ASSERT_EQ(image.convert(), 0);
    quiet.finish();
    ZUL_SurfaceDraw(screen_, image.surface, 5, 5);
    StdoutCapture cap;
    expect_none(during([&] {
        for (int i = 0; i < 400; i++) ZUL_SurfaceDraw(screen_, image.surface, i % 200 - 30, i % 150 - 20);
    }), "ZUL_SurfaceDraw");
    EXPECT_EQ(cap.finish(), "");
    image.free();
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteAllocation, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bpp"; });

// The counter itself sees allocations, or the checks above would prove nothing.
TEST(SpriteAllocationCounter, SeesMallocAndNewOnTheCountingThread)
{
    Allocations a = during([] {
        void* volatile p = malloc(16);
        free(p);
        char* volatile q = new char[32];
        delete[] q;
    });
    EXPECT_EQ(a.heap, 2);
}
