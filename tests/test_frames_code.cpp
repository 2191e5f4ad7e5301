// Frame sets made in code (files, a numbered pattern, a sheet, frame by
// frame) against the info file that says the same: each case loads both and
// compares status, frames, pixels, keys, pauses and the log line by line,
// failures included.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"
#include "video/video_image.h"

using namespace kor_test::sprites;
using kor_test::lines;
using kor_test::snapshot;
using kor_test::StartsWith;

namespace {

const RGB kYellow = {250, 250, 0};

// The images every case may use: solid frames with a marked pixel, a keyed
// sheet (RGB, magenta background) and an alpha sheet, each 3x2 cells of
// 12x10 with one cell left empty.
void write_images(const TempDir& d)
{
    const RGB ids[] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    for (int i = 0; i < 3; i++) {
        Image img(8 + 2 * i, 6 + i, kMagenta);
        img.set(1, 0, ids[i]);
        img.set(0, 0, kBlack);
        ASSERT_TRUE(img.save_png(d.file(std::string(1, (char)('a' + i)) + ".png")));
        ASSERT_TRUE(img.save_png(d.file("n" + std::to_string(i) + ".png")));
    }
    for (int i = 9; i < 11; i++) Image(5, 5, frame_colour(i - 9)).save_png(d.file("p" + std::to_string(i) + ".png"));
    Image keyed(36, 20, kMagenta), alpha(36, 20, kBlack);
    for (int c = 0; c < 6; c++) {
        if (c == 4) continue;  // the empty cell
        int x = (c % 3) * 12, y = (c / 3) * 10;
        keyed.fill_rect(x + 2, y + 2, 6, 5, frame_colour(c));
        alpha.fill_rect(x + 2, y + 2, 6, 5, frame_colour(c));
        alpha.set(x + 9, y + 8, kYellow, 128);
    }
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 36; x++)
            if (alpha.rgba[((size_t)y * 36 + x) * 4 + 3] == 255 && alpha.rgba[((size_t)y * 36 + x) * 4] == 0 &&
                alpha.rgba[((size_t)y * 36 + x) * 4 + 1] == 0)
                alpha.set(x, y, kBlack, 0);
    ASSERT_TRUE(keyed.save_png(d.file("keyed.png")));
    ASSERT_TRUE(alpha.save_png_rgba(d.file("alpha.png")));
}

struct Case {
    const char* name;
    std::string info;                                          // the equivalent info file
    std::function<int(KOR_SpriteBase&, const std::string&)> code;  // the load from code, given the directory
};

std::string regions(const char* file, const std::vector<int>& cells, const char* rest)
{
    std::string s;
    for (int c : cells) {
        s += std::string(file) + "@" + std::to_string((c % 3) * 12) + "," + std::to_string((c / 3) * 10) +
             ",12,10 " + rest + "\n";
    }
    return s;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"files keyed magenta", "FILES: 3\na.png 100 255 0 255\nb.png 100 255 0 255\nc.png 100 255 0 255\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initFiles({d + "/a.png", d + "/b.png", d + "/c.png"}, 100, 255, 0, 255);
         }},
        {"files without key, one named twice", "FILES: 3\nc.png 40 -1 0 0\na.png 40 -1 0 0\nc.png 40 -1 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initFiles({d + "/c.png", d + "/a.png", d + "/c.png"}, 40);
         }},
        {"numbered", "FILES: 3\nn0.png 70 0 0 0\nn1.png 70 0 0 0\nn2.png 70 0 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initNumbered((d + "/n%d.png").c_str(), 0, 3, 70, 0, 0, 0);
         }},
        {"numbered with zeros", "FILES: 2\np09.png 30 -1 0 0\np10.png 30 -1 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initNumbered((d + "/p%02d.png").c_str(), 9, 2, 30);
         }},
        {"keyed sheet, empty cell left out", "FILES: 5\n" + regions("keyed.png", {0, 1, 2, 3, 5}, "80 255 0 255"),
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initSheet((d + "/keyed.png").c_str(), 12, 10, 80, 255, 0, 255);
         }},
        {"sheet without key keeps every cell", "FILES: 6\n" + regions("keyed.png", {0, 1, 2, 3, 4, 5}, "80 -1 0 0"),
         [](KOR_SpriteBase& s, const std::string& d) { return s.initSheet((d + "/keyed.png").c_str(), 12, 10, 80); }},
        {"alpha sheet, empty cell left out", "FILES: 5\n" + regions("alpha.png", {0, 1, 2, 3, 5}, "60 -1 0 0"),
         [](KOR_SpriteBase& s, const std::string& d) { return s.initSheet((d + "/alpha.png").c_str(), 12, 10, 60); }},
        {"frame by frame", "FILES: 3\nb.png 10 -1 0 0\nkeyed.png@12,10,12,10 20 255 0 255\na.png@1,0,4,3 30 0 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             std::string b = d + "/b.png", k = d + "/keyed.png", a = d + "/a.png";
             KOR_FrameSpec f[] = {{b.c_str(), 0, 0, 0, 0, 10, -1, 0, 0},
                                  {k.c_str(), 12, 10, 12, 10, 20, 255, 0, 255},
                                  {a.c_str(), 1, 0, 4, 3, 30, 0, 0, 0}};
             return s.initFrames(f, 3);
         }},
        {"a missing file fails at its frame", "FILES: 3\na.png 100 -1 0 0\nnone.png 100 -1 0 0\nc.png 100 -1 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             return s.initFiles({d + "/a.png", d + "/none.png", d + "/c.png"}, 100);
         }},
        {"a region outside its image fails", "FILES: 2\na.png 5 -1 0 0\nb.png@4,4,20,20 5 -1 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             std::string a = d + "/a.png", b = d + "/b.png";
             KOR_FrameSpec f[] = {{a.c_str(), 0, 0, 0, 0, 5, -1, 0, 0}, {b.c_str(), 4, 4, 20, 20, 5, -1, 0, 0}};
             return s.initFrames(f, 2);
         }},
        {"a malformed region fails", "FILES: 1\na.png@-1,0,4,4 5 -1 0 0\n",
         [](KOR_SpriteBase& s, const std::string& d) {
             std::string a = d + "/a.png";
             KOR_FrameSpec f[] = {{a.c_str(), -1, 0, 4, 4, 5, -1, 0, 0}};
             return s.initFrames(f, 1);
         }},
        {"no frames", "FILES: 0\n", [](KOR_SpriteBase& s, const std::string&) { return s.initFiles({}, 100); }},
    };
    return all;
}

// What a loaded set holds, for comparing two loads.
struct Held {
    int built, frames, w, h;
    std::vector<int> pauses;
    std::vector<Uint32> flags, keys;
    std::vector<std::vector<Uint32>> pixels;
};

Held held(KOR_SpriteBase& s)
{
    Held h{s.mBuilt, s.mNumframes, s.mW, s.mH, {}, {}, {}, {}};
    for (int i = 0; i < s.mNumframes; i++) {
        SDL_Surface* img = s.mAnim[i].image;
        h.pauses.push_back(s.mAnim[i].pause);
        h.flags.push_back(img->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA));
        h.keys.push_back(img->flags & SDL_SRCCOLORKEY ? img->format->colorkey : 0);
        h.pixels.push_back(snapshot(img));
    }
    return h;
}

}  // namespace

TEST(FramesFromCode, EachLoaderGivesWhatItsInfoFileGives)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    write_images(d);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        d.write("info", c.info);
        KOR_SpriteBase from_info, from_code;
        Loaded want = load(from_info, d.path());
        StdoutCapture cap;
        int rc = c.code(from_code, d.path());
        const std::string out = cap.finish();
        EXPECT_EQ(rc, want.rc);
        EXPECT_EQ(lines(out), lines(want.out));
        Held a = held(from_info), b = held(from_code);
        EXPECT_EQ(b.built, a.built);
        EXPECT_EQ(b.frames, a.frames);
        EXPECT_EQ(b.w, a.w);
        EXPECT_EQ(b.h, a.h);
        EXPECT_EQ(b.pauses, a.pauses);
        EXPECT_EQ(b.flags, a.flags);
        EXPECT_EQ(b.keys, a.keys);
        EXPECT_EQ(b.pixels.size(), a.pixels.size());
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i++) {
            EXPECT_SAME_PIXELS(a.pixels[i], b.pixels[i], from_info.frame((int)i)->image) << "frame " << i;
        }
        from_info.free();
        from_code.free();
    }
}

TEST(FramesFromCode, EachImageIsDecodedOncePerLoad)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    write_images(d);
    KOR_SpriteBase s;
    StdoutCapture quiet;
    seams::state().image_decodes = 0;
    ASSERT_EQ(s.initFiles({d.file("c.png"), d.file("a.png"), d.file("c.png"), d.file("c.png")}, 10), 0);
    EXPECT_EQ(seams::state().image_decodes, 2);
    seams::state().image_decodes = 0;
    ASSERT_EQ(s.initSheet(d.file("keyed.png").c_str(), 12, 10, 10, 255, 0, 255), 0);
    EXPECT_EQ(s.mNumframes, 5);
    EXPECT_EQ(seams::state().image_decodes, 1);
    s.free();
}

TEST(FramesFromCode, PathsAreTakenAsGivenWhiteSpaceIncluded)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    solid_png(d, "my frame 0.png", 6, 4, frame_colour(0));
    solid_png(d, "my frame 1.png", 6, 4, frame_colour(1));
    KOR_SpriteBase s;
    StdoutCapture cap;
    EXPECT_EQ(s.initNumbered((d.path() + "/my frame %d.png").c_str(), 0, 2, 50), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{load_line(2), "\tframe 0: " + d.path() + "/my frame 0.png",
                                                           "\tframe 1: " + d.path() + "/my frame 1.png", loaded_line(2)}));
    EXPECT_EQ(s.mNumframes, 2);
    s.free();
}

TEST(FramesFromCode, BadPatternsSheetsAndCountsAreRefusedWithALine)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    solid_png(d, "s.png", 20, 10, frame_colour(0));
    struct Refusal {
        const char* name;
        std::function<int(KOR_SpriteBase&)> call;
        std::string line;
    };
    const std::string s = d.file("s.png");
    const std::vector<Refusal> refusals = {
        {"no number", [&](KOR_SpriteBase& b) { return b.initNumbered("f.png", 0, 2, 10); },
         "*KOR_SpriteBase.initNumbered: ERROR bad pattern 'f.png'"},
        {"two numbers", [&](KOR_SpriteBase& b) { return b.initNumbered("f%d_%d.png", 0, 2, 10); },
         "*KOR_SpriteBase.initNumbered: ERROR bad pattern 'f%d_%d.png'"},
        {"another conversion", [&](KOR_SpriteBase& b) { return b.initNumbered("f%s.png", 0, 2, 10); },
         "*KOR_SpriteBase.initNumbered: ERROR bad pattern 'f%s.png'"},
        {"negative count", [&](KOR_SpriteBase& b) { return b.initNumbered("f%d.png", 0, -1, 10); },
         "*KOR_SpriteBase.initNumbered: ERROR bad pattern 'f%d.png' or count -1"},
        {"null pattern", [&](KOR_SpriteBase& b) { return b.initNumbered(NULL, 0, 1, 10); },
         "*KOR_SpriteBase.initNumbered: ERROR bad pattern ''"},
        {"cells of 0", [&](KOR_SpriteBase& b) { return b.initSheet(s.c_str(), 0, 10, 10); },
         "*KOR_SpriteBase.initSheet: ERROR cells of 0x10 in '" + s + "': 1x1 or more"},
        {"missing sheet", [&](KOR_SpriteBase& b) { return b.initSheet((s + "x").c_str(), 10, 10, 10); },
         "*KOR_SpriteBase.initSheet: ERROR loading sheet '" + s + "x' - Reason: Couldn't open " + s + "x"},
        {"negative frame count", [&](KOR_SpriteBase& b) { return b.initFrames(NULL, -2); },
         "*KOR_SpriteBase.initFrames: ERROR -2 frames given"},
        // More frames than a set holds: the count asked for is named.
        {"too many files", [&](KOR_SpriteBase& b) { return b.initFiles(std::vector<std::string>(1048577, s), 10); },
         "*KOR_SpriteBase.init: ERROR frame count 1048577 out of range (0 to 1048576)"},
        {"too many frames",
         [&](KOR_SpriteBase& b) {
             std::vector<KOR_FrameSpec> specs(2000000, KOR_FrameSpec{s.c_str(), 0, 0, 0, 0, 10, -1, 0, 0});
             return b.initFrames(specs.data(), (int)specs.size());
         },
         "*KOR_SpriteBase.init: ERROR frame count 2000000 out of range (0 to 1048576)"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        KOR_SpriteBase b;
        {
            StdoutCapture quiet;
            ASSERT_EQ(b.initFiles({s}, 10), 0);  // what a refused load replaces
        }
        StdoutCapture cap;
        EXPECT_EQ(r.call(b), -1);
        const std::vector<std::string> out = lines(cap.finish());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_THAT(out[0], StartsWith(r.line)) << out[0];
        EXPECT_EQ(b.mBuilt, 0);
        EXPECT_EQ(b.mNumframes, 0);
    }
    // A sheet smaller than one cell: a built set of no frame, as "FILES: 0".
    KOR_SpriteBase b;
    StdoutCapture cap;
    EXPECT_EQ(b.initSheet(s.c_str(), 30, 30, 10), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{load_line(0), loaded_line(0)}));
    EXPECT_EQ(b.mBuilt, 1);
}

TEST(FramesFromCode, TheReasonAnImageFailedIsKeptForTheGame)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    solid_png(d, "a.png", 4, 4, frame_colour(0));
    d.write("b.png", "not an image at all");
    d.write("info", "FILES: 2\na.png 10 -1 0 0\nb.png 10 -1 0 0\n");
    KOR_SpriteBase set;
    Loaded r = load(set, d.path());
    EXPECT_EQ(r.rc, -1);
    // The frame's ERROR line is as it always was, the reason on a line of
    // its own after it; and the game can ask for it.
    const std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "\tframe 1: ERROR loading frame '" + d.file("b.png") + "'");
    EXPECT_EQ(out.back(), "\tframe 1: Reason: '" + d.file("b.png") + "' is not a PNG, BMP, GIF or JPEG image");
    SDL_SetError("something else since");
    EXPECT_EQ(std::string(KOR_SurfaceLoadError()), "'" + d.file("b.png") + "' is not a PNG, BMP, GIF or JPEG image");
    // A later load that works keeps it; the next failure replaces it.
    SDL_Surface* ok = KOR_SurfaceLoad(d.file("a.png").c_str());
    ASSERT_NE(ok, nullptr);
    SDL_FreeSurface(ok);
    EXPECT_EQ(std::string(KOR_SurfaceLoadError()), "'" + d.file("b.png") + "' is not a PNG, BMP, GIF or JPEG image");
    EXPECT_EQ(KOR_SurfaceLoad(d.file("none.png").c_str()), nullptr);
    EXPECT_EQ(std::string(KOR_SurfaceLoadError()), "Couldn't open " + d.file("none.png"));
    set.free();
}
