// Log levels: every line the toolkit prints at the default level, only the
// ERROR and Warning lines at KOR_LOG_ERRORS, nothing at KOR_LOG_NONE.
#include <functional>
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
        "*KOR_Surface.LoadIMG: Reason: No such file or directory",
        "*KOR_Font.LoadTTF: Loaded the TTF file: '" + freesans_path() + "'",
        "*KOR_Surface.draw: x=1, y=1",
        "*KOR_Font.draw: ERROR drawing. A font was not loaded previously",
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Font.LoadTTF: ERROR Loading the TTF file: '" + d.file("missing.ttf") + "'",
        "*KOR_Font.LoadTTF: Reason: No such file or directory",
        "*KOR_SpriteBase: Load sprite frames: 2:",
        "\tframe 0: " + d.file("a.png"),
        "\tframe 1: ERROR loading frame '" + d.file("b.png") + "'",
        "\tframe 1: Reason: No such file or directory",
        "ERROR opening file " + d.file("nowhere") + "/info",
        "",
    };
    std::vector<std::string> errors;
    for (const std::string& l : all) {
        // An ERROR line, or the reason line after one.
        if (l.find("ERROR") != std::string::npos || l.find(": Reason: ") != std::string::npos) errors.push_back(l);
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

// Every failed load of an image, a frame file or a font says why on a line
// of its own after its ERROR line, which stays as it was (sounds, music,
// sheets and fonts that open but are no font say why in that line itself).
TEST_F(Log, EveryFailedLoadSaysWhyOnALineOfItsOwn)
{
    ASSERT_NE(kor_test::open_display(), nullptr);
    TempDir d;
    const std::string missing = d.file("missing.png"), folder = d.mkdir("folder"), text = d.write("text.png", "words\n");
    struct Case {
        std::string what;
        std::function<void()> load;
        std::string line, why;
    };
    KOR_Surface img;
    KOR_SpriteBase set;
    KOR_Font font;
    const std::string not_image = "'" + text + "' is not a PNG, BMP, GIF or JPEG image";
    const std::vector<Case> cases = {
        {"an image that is not there", [&] { img.LoadIMG(missing); },
         "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + missing + "'",
         "*KOR_Surface.LoadIMG: Reason: No such file or directory"},
        {"an image that is a directory", [&] { img.LoadIMG(folder); },
         "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + folder + "'",
         "*KOR_Surface.LoadIMG: Reason: " + folder + " is not a regular file"},
        {"an image that is text", [&] { img.LoadIMG(text.c_str()); },
         "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + text + "'", "*KOR_Surface.LoadIMG: Reason: " + not_image},
        {"a frame file that is not there", [&] { set.initFiles({missing}, 10); },
         "\tframe 0: ERROR loading frame '" + missing + "'", "\tframe 0: Reason: No such file or directory"},
        {"a numbered frame file that is not there", [&] { set.initNumbered(d.file("f%d.png"), 3, 2, 10); },
         "\tframe 0: ERROR loading frame '" + d.file("f3.png") + "'", "\tframe 0: Reason: No such file or directory"},
        {"a frame file that is text", [&] { set.initFiles({text}, 10); },
         "\tframe 0: ERROR loading frame '" + text + "'", "\tframe 0: Reason: " + not_image},
        {"a font that is not there", [&] { font.LoadTTF(d.file("none.ttf"), 12); },
         "*KOR_Font.LoadTTF: ERROR Loading the TTF file: '" + d.file("none.ttf") + "'",
         "*KOR_Font.LoadTTF: Reason: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StdoutCapture cap;
        c.load();
        const std::vector<std::string> out = lines(cap.finish());
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[out.size() - 2], c.line);
        EXPECT_EQ(out.back(), c.why);
    }
    // At KOR_LOG_ERRORS the reason stays with its ERROR line.
    KOR_SetLog(KOR_LOG_ERRORS);
    StdoutCapture cap;
    img.LoadIMG(missing);
    EXPECT_EQ(cap.finish(), cases[0].line + "\n" + cases[0].why + "\n");
    set.free();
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
