// The handheld demo (kor-demo-handheld, the GP2X target at 320x240x16) run
// on each handheld profile with the capture library: the screens it saves
// are the profile's real display, and the picture on them is the handheld
// demo's own, scaled 2x on the Miyoo and as it is on the Dingux, pixel for
// pixel.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "preload.h"

namespace {

using Shot = kor_test::RawCapture;

struct DemoRun {
    kor_test::RunResult result;
    Shot logo, credit;
};

DemoRun run(const char* profile)
{
    kor_test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> env = {
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LD_PRELOAD", KOR_CAPTURE_LIB},
        {"KOR_CAPTURE_DIR", dir.path()},
        {"KOR_CAPTURE_FLIPS", "1=logo,2=credit"},
        {"KOR_CAPTURE_FORMAT", "raw"},
        {"KOR_CAPTURE_CLOCK", "0"},
        {"KOR_PROFILE", profile},
    };
    std::string asan = kor_test::preload_asan_options();
    if (!asan.empty()) env.push_back({"ASAN_OPTIONS", asan});
    DemoRun r;
    r.result = kor_test::run_program({KOR_HANDHELD_EXE}, env, KOR_HANDHELD_DATA_DIR);
    EXPECT_TRUE(r.logo.load(dir.file("logo.raw"))) << profile;
    EXPECT_TRUE(r.credit.load(dir.file("credit.raw"))) << profile;
    return r;
}

// "" when big shows small scaled by f in each direction.
std::string scaled(const Shot& small, const Shot& big, int f)
{
    if (big.w != small.w * f || big.h != small.h * f)
        return "size " + std::to_string(big.w) + "x" + std::to_string(big.h);
    for (int i = 0; i < 3; i++)
        if (big.masks[i] != small.masks[i]) return "another pixel format";
    for (int y = 0; y < big.h; y++)
        for (int x = 0; x < big.w; x++)
            if (big.at(x, y) != small.at(x / f, y / f))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    return "";
}

bool lit(const Shot& s)
{
    for (Uint32 p : s.px)
        if (p != 0) return true;
    return false;
}

TEST(ProfileScreens, TheHandheldDemoOnEachProfileShowsItsOwnScreensScaled)
{
    DemoRun handheld = run("none");
    ASSERT_EQ(handheld.result.status, 0) << handheld.result.out;
    ASSERT_EQ(handheld.logo.w, 320);
    ASSERT_EQ(handheld.logo.h, 240);
    EXPECT_TRUE(lit(handheld.logo));
    EXPECT_TRUE(lit(handheld.credit));

    DemoRun miyoo = run("miyoo");
    EXPECT_EQ(miyoo.result.status, 0);
    EXPECT_NE(miyoo.result.out.find("*KOR_Display.open: logical 320x240x16 on a 640x480 window, picture 640x480 "
                                    "at 0,0, scale 2x2\n"), std::string::npos) << miyoo.result.out;
    EXPECT_EQ(scaled(handheld.logo, miyoo.logo, 2), "") << "the logo";
    EXPECT_EQ(scaled(handheld.credit, miyoo.credit, 2), "") << "the credit";

    DemoRun dingux = run("dingux");
    EXPECT_EQ(dingux.result.status, 0);
    EXPECT_EQ(scaled(handheld.logo, dingux.logo, 1), "") << "the logo";
    EXPECT_EQ(scaled(handheld.credit, dingux.credit, 1), "") << "the credit";
}

}  // namespace
