// The frame-set loader's limits: a sheet cut into more cells than a set may
// hold frames is refused before its cells are listed, and the memory budget
// counts what a frame really keeps (its image, its runs, SDL's encoding), so
// that the process's resident size stays within the budget and a margin on
// both SDL implementations. Each case runs in a time-limited child whose
// memory growth is measured.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_frames.h"
#include "internal/video_runs.h"

using kor_test::Image;
using kor_test::lines;
using kor_test::RGB;
using kor_test::TempDir;

namespace {

bool compat()
{
    return SDL_Linked_Version()->patch >= 50;
}

class SpriteBaseLimits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(kor_test::open_display(64, 48, 32), nullptr); }
    TempDir dir;
};

}  // namespace

TEST_F(SpriteBaseLimits, ASheetOfMoreCellsThanFramesIsRefusedBeforeItsCellsAreListed)
{
    const RGB key = {255, 0, 255};
    struct Case {
        int w, h;
        bool refused;
    };
    // 1024 x 1024 cells of 1 x 1: the limit (all keyed out, a set of no frame);
    // one column more, and a sheet of four times the limit.
    const std::vector<Case> cases = {{1024, 1024, false}, {1025, 1024, true}, {2048, 2048, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string file = dir.file("sheet-" + std::to_string(c.w) + ".png");
        ASSERT_TRUE(Image(c.w, c.h, key).save_png(file));
        kor_test::Limited r = kor_test::run_limited([&] {
            KOR_SpriteBase set;
            int status = set.initSheet(file.c_str(), 1, 1, 10, key.r, key.g, key.b);
            int frames = set.frameCount();
            set.free();
            return status == 0 && frames == 0 ? 0 : status == -1 ? 1 : 2;
        });
        ASSERT_EQ(r.signal, 0) << r.out;
        const long long cells = (long long)c.w * c.h;
        if (c.refused) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lines(r.out), std::vector<std::string>{
                "*KOR_SpriteBase.initSheet: ERROR '" + file + "' (" + std::to_string(c.w) + "x" +
                std::to_string(c.h) + ") cut into 1x1 cells gives " + std::to_string(cells) +
                " cells, more than the 1048576 frames a set may hold"});
            // The decoded sheet and no list of cells.
            EXPECT_LT(r.grown_kb, cells * 4 / 1024 + 16 * 1024);
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
        }
    }
}

// The resident size a frame set at its budget adds, on the SDL in use, for
// frames with and without runs at every depth that makes them; each frame
// drawn once, as a game would, so that SDL's own encoding is made too.
TEST_F(SpriteBaseLimits, TheBudgetBoundsWhatTheProcessHolds)
{
    struct Case {
        const char* name;
        int bpp;
        const char* key;  // the info line's colour key
        bool alpha;
    };
    const std::vector<Case> cases = {{"opaque, 32 bits", 32, "-1 0 0", false},
                                     {"keyed, 32 bits", 32, "255 0 255", false},
                                     {"alpha, 32 bits", 32, "-1 0 0", true},
                                     {"keyed, 16 bits", 16, "255 0 255", false},
                                     {"alpha, 16 bits", 16, "-1 0 0", true},
                                     {"keyed, 24 bits", 24, "255 0 255", false}};
    // A keyed sheet with stripes of the key, and one translucent everywhere
    // (the most an alpha frame's runs hold).
    Image keyed(256, 256, {9, 9, 9});
    keyed.fill_rect(0, 0, 256, 40, {255, 0, 255});
    for (int y = 0; y < 256; y += 3) keyed.fill_rect(0, y, 256, 1, {255, 0, 255});
    Image alpha(256, 256, {9, 9, 9});
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) alpha.set(x, y, {9, 9, 9}, 1 + (x * 3 + y) % 254);
    ASSERT_TRUE(keyed.save_png(dir.file("keyed.png")));
    ASSERT_TRUE(alpha.save_png_rgba(dir.file("alpha.png")));
    const long long budget = 32LL << 20;
    const int lines_given = 2000;  // far more than fit
#ifdef __SANITIZE_ADDRESS__
    const double slack = 4.0;  // the sanitizer's shadow, and its quarantine of the freed copies
#else
    const double slack = 1.35;  // the allocator's free space among the frames (24 bits)
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string info = "FILES: " + std::to_string(lines_given) + "\n";
        for (int i = 0; i < lines_given; i++) {
            info += std::string("../") + (c.alpha ? "alpha.png" : "keyed.png") + "@0,0,256,256 10 " + c.key + "\n";
        }
        const std::string name = "set-" + std::to_string(&c - &cases[0]);
        const std::string set_dir = dir.mkdir(name);
        dir.write(name + "/info", info);
        kor_test::Limited r = kor_test::run_limited([&] {
            SDL_Surface* screen = kor_test::open_display(64, 48, c.bpp);
            if (screen == NULL || KOR_SetFrameSetBudget(budget) != 0) return 9;
            KOR_SpriteBase set;
            const int status = set.init(set_dir.c_str());
            for (int i = 0; i < set.mNumframes; i++) SDL_BlitSurface(set.mAnim[i].image, NULL, screen, NULL);
            printf("frames %d\n", set.mNumframes);
            return status == -1 && set.mNumframes > 0 ? 0 : 1;
        }, 120);
        ASSERT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
        // The decoded sheet (at most 4 bytes a pixel) and 12 MiB for the rest.
        const long limit_kb = (long)(budget * slack / 1024) + 256 + 12 * 1024;
        EXPECT_LT(r.grown_kb, limit_kb);
        EXPECT_GT(r.grown_kb, budget * 3 / 4 / 1024) << "the budget is spent";
        const std::vector<std::string> out = lines(r.out);
        printf("[ measured ] %s on %s: %ld KiB grown at a budget of %lld KiB (%s)\n", c.name,
               compat() ? "sdl12-compat" : "classic SDL", r.grown_kb, budget / 1024,
               out.empty() ? "" : out.back().c_str());
    }
}

// At the budget and one byte under it: a frame whose image and runs just
// fit loads, and one that would pass it by a byte is released and refused.
TEST_F(SpriteBaseLimits, AFrameThatJustFitsLoadsAndOneByteMoreIsRefused)
{
    Image keyed(40, 30, {9, 9, 9});
    keyed.fill_rect(0, 0, 40, 10, {255, 0, 255});
    ASSERT_TRUE(keyed.save_png(dir.file("keyed.png")));
    dir.write("three/info", "FILES: 3\n../keyed.png 10 255 0 255\n../keyed.png 10 255 0 255\n../keyed.png 10 255 0 255\n");
    const std::string set_dir = dir.file("three");
    // Depths at which a frame keeps at least the 4 bytes a pixel the check
    // before decoding asks for (at 16 bits that check comes first).
    for (int bpp : {32, 24}) {
        SCOPED_TRACE(bpp);
        ASSERT_NE(kor_test::open_display(64, 48, bpp), nullptr);
        KOR_SetFrameSetBudget(KOR_FRAMESET_BUDGET);
        // What one frame keeps, as the load counts it.
        KOR_SpriteBase one;
        kor_test::StdoutCapture quiet;
        const int loaded_one = one.init(set_dir.c_str());
        const std::string log = quiet.finish();
        ASSERT_EQ(loaded_one, 0) << log;
        const long long kept = (long long)one.mAnim[0].image->h * one.mAnim[0].image->pitch +
                               (long long)KOR_RunsBytes(one.mAnim[0].runs);
        one.free();
        for (long long budget : {2 * kept, 2 * kept - 1}) {
            ASSERT_EQ(KOR_SetFrameSetBudget(budget), 0);
            KOR_SpriteBase set;
            kor_test::StdoutCapture cap;
            EXPECT_EQ(set.init(set_dir.c_str()), -1);
            const std::vector<std::string> got = lines(cap.finish());
            const int loaded = budget == 2 * kept ? 2 : 1;
            EXPECT_EQ(set.mNumframes, loaded);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), "\tframe " + std::to_string(loaded) + ": ERROR frame '" + set_dir +
                                      "/../keyed.png' (40x30) would bring the frame set over its memory budget of " +
                                      std::to_string(budget) + " bytes (" + std::to_string(loaded * kept) + " held)");
            set.free();
        }
    }
    KOR_SetFrameSetBudget(KOR_FRAMESET_BUDGET);
}
