// Log levels: every line the toolkit prints at the default level, only the
// ERROR and Warning lines at KOR_LOG_ERRORS, nothing at KOR_LOG_NONE.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_log.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"
#include "video/video_fonts.h"

using namespace kor_test::sprites;
using kor_test::freesans_path;
using kor_test::lines;

namespace {

// Restores the default level after each test.
class Log : public ::testing::Test {
protected:
    void TearDown() override { KOR_SetLog(KOR_LOG_ALL); }
};

// A mix of what a game does: loads that work and loads that fail, draws,
// and a frame set with one good frame and one missing.
std::string run_mix(const TempDir& d, SDL_Surface* screen)
{
    StdoutCapture cap;
    KOR_Surface img;
    img.LoadIMG(d.file("a.png").c_str());
    img.draw(screen);
    img.LoadIMG(d.file("missing.png").c_str());
    img.free();
    KOR_Font font;
    font.LoadTTF(freesans_path(), 12);
    font.draw("hi", screen, 1, 1);
    font.free();
    font.draw("hi", screen);
    font.LoadTTF(d.file("missing.ttf"), 12);
    KOR_SpriteBase set;
    set.init(d.path().c_str());
    set.free();
    set.init(d.file("nowhere").c_str());
    return cap.finish();
}

TEST_F(Log, EachLevelKeepsItsLines)
{
    SDL_Surface* screen = kor_test::open_display();
    TempDir d;
    solid_png(d, "a.png", 4, 4, {1, 2, 3});
    d.write("info", "FILES: 2\na.png 10 -1 0 0\nb.png 10 -1 0 0\n");

    const std::vector<std::string> all = {
        "*KOR_Surface.LoadIMG: Loaded image file: '" + d.file("a.png") + "'",
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + d.file("missing.png") + "'",
        "*KOR_Font.LoadTTF: Loaded the TTF file: '" + freesans_path() + "'",
        "*KOR_Surface.draw: x=1, y=1",
        "*KOR_Font.draw: ERROR drawing. A font was not loaded previously",
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Font.LoadTTF: ERROR Loading the TTF file: '" + d.file("missing.ttf") + "'",
        "*KOR_SpriteBase: Load sprite frames: 2:",
        "\tframe 0: " + d.file("a.png"),
        "\tframe 1: ERROR loading frame '" + d.file("b.png") + "'",
        "ERROR opening file " + d.file("nowhere") + "/info",
        "",
    };
    std::vector<std::string> errors;
    for (const std::string& l : all) {
        if (l.find("ERROR") != std::string::npos) errors.push_back(l);
    }
    errors.push_back("");  // the empty line that follows "ERROR opening file"

    EXPECT_EQ(KOR_GetLog(), KOR_LOG_ALL);
    EXPECT_EQ(lines(run_mix(d, screen)), all);
    ASSERT_EQ(KOR_SetLog(KOR_LOG_ERRORS), 0);
    EXPECT_EQ(lines(run_mix(d, screen)), errors);
    ASSERT_EQ(KOR_SetLog(KOR_LOG_NONE), 0);
    EXPECT_EQ(run_mix(d, screen), "");
    ASSERT_EQ(KOR_SetLog(KOR_LOG_ALL), 0);
    EXPECT_EQ(lines(run_mix(d, screen)), all);
}

TEST_F(Log, UnknownLevelIsRefusedAndSaysSo)
{
    for (int level : {-1, 3, 100}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(KOR_SetLog(KOR_LOG_ERRORS), 0);
        StdoutCapture cap;
        EXPECT_EQ(KOR_SetLog(level), 1);
        EXPECT_EQ(cap.finish(), "*KOR_SetLog: ERROR unknown log level " + std::to_string(level) +
                                    " (KOR_LOG_NONE 0, KOR_LOG_ERRORS 1, KOR_LOG_ALL 2)\n");
        EXPECT_EQ(KOR_GetLog(), KOR_LOG_ERRORS);
    }
    ASSERT_EQ(KOR_SetLog(KOR_LOG_NONE), 0);
    StdoutCapture cap;
    EXPECT_EQ(KOR_SetLog(7), 1);
    EXPECT_EQ(cap.finish(), "");
    EXPECT_EQ(KOR_GetLog(), KOR_LOG_NONE);
}

}  // namespace
