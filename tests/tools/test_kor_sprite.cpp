// kor-sprite, run as the artist runs it: each check finding from a sprite
// directory with exactly that fault, the contact sheet's size and pixels,
// grid output loaded back with the toolkit, and bad arguments and files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "image_bytes.h"
#include "kor_expect.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"

using namespace kor_test::sprites;
using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::rgb_at;
using kor_test::run_program;
using kor_test::RunResult;
using kor_test::StartsWith;

namespace {

RunResult kor_sprite(const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {})
{
    std::vector<std::string> argv = {KOR_SPRITE_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, env, "", true);
}

// The fixture images: a.png 4x4 red with a magenta pixel at (0, 0); b.png
// 5x4 blue; alpha.png 4x4 RGBA, opaque green but for a half-transparent
// (1, 1) and a transparent (3, 1); sheet.png 8x4, its left half a.png, its
// right half yellow.
const RGB kRed = {220, 30, 30}, kBlue = {30, 30, 220}, kGreen = {30, 200, 60}, kYellow = {230, 220, 40};

void write_images(const TempDir& d)
{
    Image a(4, 4, kRed);
    a.set(0, 0, kMagenta);
    ASSERT_TRUE(a.save_png(d.file("a.png")));
    ASSERT_TRUE(Image(5, 4, kBlue).save_png(d.file("b.png")));
    Image alpha(4, 4, kGreen);
    alpha.set(1, 1, kGreen, 128);
    alpha.set(3, 1, kGreen, 0);
    ASSERT_TRUE(alpha.save_png_rgba(d.file("alpha.png")));
    Image sheet(8, 4, kYellow);
    sheet.fill_rect(0, 0, 4, 4, kRed);
    sheet.set(0, 0, kMagenta);
    ASSERT_TRUE(sheet.save_png(d.file("sheet.png")));
    // faint.png 6x6 RGBA: an opaque green 4x4 figure in a ring of 20 green
    // pixels of alpha 1 to 15, as paint programs leave them.
    Image faint(6, 6, kGreen);
    int ring = 0;
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++)
            if (x == 0 || y == 0 || x == 5 || y == 5) faint.set(x, y, kGreen, 1 + (ring++ * 7) % 15);
    ASSERT_TRUE(faint.save_png_rgba(d.file("faint.png")));
}

struct CheckCase {
    const char* what;
    std::string info;
    int status;
    std::vector<std::string> out;  // "$D" stands for the directory, "$I" for "$D/info"
};

const std::string kLong(255, 'n');

const std::vector<CheckCase> kCheckCases = {
    {"a clean set", "FILES: 3\n# comment\na.png 100 255 0 255\nsheet.png@0,0,4,4\nalpha.png 100 -1 0 0\n", 0,
     {"$D: 3 frames, loads clean"}},
    {"missing image", "FILES: 2\na.png 100 -1 0 0\nmissing.png\n", 2,
     {"$I:3: error: frame 1: cannot load image '$D/missing.png': Couldn't open $D/missing.png",
      "$D: would fail to load: 1 error, 0 warnings"}},
    {"unreadable image", "FILES: 1\ninfo 100 -1 0 0\n", 2,
     {"$I:2: error: frame 0: cannot load image '$D/info': '$D/info' is not a PNG, BMP, GIF or JPEG image",
      "$D: would fail to load: 1 error, 0 warnings"}},
    {"malformed region", "FILES: 1\nsheet.png@0,0,4 100 -1 0 0\n", 2,
     {"$I:2: error: frame 0: bad region in 'sheet.png@0,0,4': not four numbers x,y,w,h",
      "$D: would fail to load: 1 error, 0 warnings"}},
    {"region outside the image", "FILES: 1\nsheet.png@6,0,4,4 100 -1 0 0\n", 2,
     {"$I:2: error: frame 0: region 6,0,4,4 lies outside the 8x4 image 'sheet.png'",
      "$D: would fail to load: 1 error, 0 warnings"}},
    {"region of a missing image", "FILES: 1\nnone.png@0,0,1,1 100 -1 0 0\n", 2,
     {"$I:2: error: frame 0: cannot load image '$D/none.png': Couldn't open $D/none.png",
      "$D: would fail to load: 1 error, 0 warnings"}},
    {"fewer frame lines than declared", "FILES: 3\na.png 100 -1 0 0\n", 1,
     {"$I:1: warning: the header declares 3 frames, the file has 1 frame lines", "$D: 1 frame, 1 warning"}},
    {"more frame lines than declared", "FILES: 1\na.png 100 -1 0 0\n\n# c\nmissing.png\nb.png\n", 1,
     {"$I:5: warning: 2 frame lines after the 1 declared are not read", "$D: 1 frame, 1 warning"}},
    {"frames of different sizes", "FILES: 2\na.png 100 -1 0 0\nb.png\n", 1,
     {"$I:3: warning: frame 1 is 5x4, frame 0 is 4x4: sprites save their background and collide at frame 0's size",
      "$D: 2 frames, 1 warning"}},
    {"a key colour in no pixel", "FILES: 2\na.png 100 255 0 255\nb.png@0,0,4,4\n", 1,
     {"$I:3: warning: frame 1: key colour 255,0,255 occurs in no pixel of the frame", "$D: 2 frames, 1 warning"}},
    {"a keyed frame with alpha", "FILES: 1\nalpha.png 100 30 200 60\n", 1,
     {"$I:2: warning: frame 0: key colour 30,200,60 does not apply: the frame has alpha", "$D: 1 frame, 1 warning"}},
    {"faint pixels around a figure", "FILES: 1\nfaint.png 100 -1 0 0\n", 1,
     {"$I:2: warning: frame 0: 20 pixels of alpha 1 to 15: invisible at 32 bits, a box around the frame where SDL "
      "draws it at 16 (the toolkit leaves them out there)",
      "$D: 1 frame, 1 warning"}},
    {"a zero pause", "FILES: 2\na.png 100 -1 0 0\na.png 0\n", 1,
     {"$I:3: warning: frame 1: pause 0 ms: the frame is left at the next draw", "$D: 2 frames, 1 warning"}},
    {"a negative pause", "FILES: 1\na.png -5 -1 0 0\n", 1,
     {"$I:2: warning: frame 0: pause -5 ms: the frame is left at the next draw", "$D: 1 frame, 1 warning"}},
    {"no header", "files: 1\na.png 100 -1 0 0\n", 1,
     {"$I:1: warning: no header 'FILES: n' on the first line: the set has no frames", "$D: 0 frames, 1 warning"}},
    {"0 frames declared", "FILES: 0\n", 1,
     {"$I:1: warning: the header declares 0 frames: the set has no frames", "$D: 0 frames, 1 warning"}},
    {"count out of range", "FILES: -2\na.png\n", 2,
     {"$I:1: error: frame count -2 out of range (0 to 1048576)", "$D: would fail to load: 1 error, 0 warnings"}},
    {"name too long", "FILES: 1\n" + kLong + " 100 -1 0 0\n", 2,
     {"$I:2: error: frame 0: image name longer than 254 characters", "$D: would fail to load: 1 error, 0 warnings"}},
    {"every problem at once, in line order",
     "FILES: 9\na.png 100 -1 0 0\nsheet.png@0,0 100\nmissing.png 0\nb.png 50 1 2 3\nalpha.png 50 255 0 255\n"
     "sheet.png@9,0,1,1\n",
     2,
     {"$I:1: warning: the header declares 9 frames, the file has 6 frame lines",
      "$I:3: error: frame 1: bad region in 'sheet.png@0,0': not four numbers x,y,w,h",
      "$I:4: warning: frame 2: pause 0 ms: the frame is left at the next draw",
      "$I:4: error: frame 2: cannot load image '$D/missing.png': Couldn't open $D/missing.png",
      "$I:5: warning: frame 3: key colour 1,2,3 occurs in no pixel of the frame",
      "$I:5: warning: frame 3 is 5x4, frame 0 is 4x4: sprites save their background and collide at frame 0's size",
      "$I:6: warning: frame 4: key colour 255,0,255 does not apply: the frame has alpha",
      "$I:7: error: frame 5: region 9,0,1,1 lies outside the 8x4 image 'sheet.png'",
      "$D: would fail to load: 3 errors, 5 warnings"}},
};

// "$I" stands for "$D/info", "$D" for dir.
std::string expand(std::string text, const std::string& dir)
{
    for (size_t at = text.find("$I"); at != std::string::npos; at = text.find("$I")) text.replace(at, 2, "$D/info");
    return with_dir(text, dir);
}

}  // namespace

TEST(KorSprite, CheckFindings)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        write_images(d);
        d.write("info", c.info);
        RunResult r = kor_sprite({"check", d.path()});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> want;
        for (const std::string& l : c.out) want.push_back(expand(l, d.path()));
        EXPECT_EQ(lines(r.out), want);
        EXPECT_EQ(r.err, "");

        // The verdict is the toolkit's: exit 2 exactly when init fails.
        KOR_SpriteBase set;
        ASSERT_NE(kor_test::open_display(), nullptr);
        EXPECT_EQ(load(set, d.path()).rc == -1, c.status == 2);
        set.free();
    }
}

TEST(KorSprite, CheckOfDirectoriesThatCannotBeRead)
{
    TempDir d;
    d.mkdir("dir_info/info");
    d.mkdir("empty");
    d.mkdir("fifo");
    ASSERT_EQ(mkfifo(d.file("fifo/info").c_str(), 0600), 0);
    struct Case {
        std::string dir, out0;
    };
    const Case cases[] = {
        {d.file("empty"), d.file("empty") + "/info: error: cannot read the info file: No such file or directory"},
        {d.file("empty") + "//", d.file("empty") + "/info: error: cannot read the info file: No such file or directory"},
        {d.file("dir_info"), d.file("dir_info") + "/info: error: cannot read the info file: Is a directory"},
        {d.file("fifo"), d.file("fifo") + "/info: error: cannot read the info file: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        RunResult r = kor_sprite({"check", c.dir});
        EXPECT_EQ(r.status, 2);
        ASSERT_EQ(lines(r.out).size(), 2u);
        EXPECT_EQ(lines(r.out)[0], c.out0);
    }

    // What only the toolkit's loader refuses is reported in its words: an
    // info path longer than the loader takes.
    std::string deep = d.mkdir(std::string(250 - d.path().size(), 'd'));
    FILE* f = fopen((deep + "/info").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("FILES: 0\n", f);
    fclose(f);
    RunResult r = kor_sprite({"check", deep});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{
                  deep + "/info: error: the toolkit's loader fails: *KOR_SpriteBase.init: ERROR info file path longer "
                         "than 254 characters",
                  deep + "/info:1: warning: the header declares 0 frames: the set has no frames",
                  deep + ": would fail to load: 1 error, 1 warning"}))
        << r.out;
}

// The contact sheet: its size from the layout kor-sprite(1) gives, frames
// drawn as the toolkit draws them over the checkerboard, labels under them.
TEST(KorSprite, PreviewDrawsEveryFrameOnACheckerboard)
{
    TempDir d;
    write_images(d);
    d.write("info", "FILES: 3\na.png 100 255 0 255\nalpha.png 250\nb.png 40 -1 0 0\n");
    ASSERT_NE(kor_test::open_display(), nullptr);
    struct Case {
        int scale;
        int w, h;
    };
    // Cells 64 wide (at least, for the labels) and 4 x scale high, 8 apart
    // and around, 30 for the labels.
    for (const Case& c : {Case{1, 8 + 3 * (64 + 8), 8 + 4 + 30 + 8}, Case{3, 8 + 3 * (64 + 8), 8 + 12 + 30 + 8},
                          Case{16, 8 + 3 * (80 + 8), 8 + 64 + 30 + 8}}) {
        SCOPED_TRACE(c.scale);
        std::string out = d.file("sheet-" + std::to_string(c.scale) + ".png");
        RunResult r = kor_sprite({"preview", d.path(), out, "--scale", std::to_string(c.scale)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out + ": " + std::to_string(c.w) + "x" + std::to_string(c.h) + ", 3 frames\n");
        SDL_Surface* png = IMG_Load(out.c_str());
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(png->w, c.w);
        EXPECT_EQ(png->h, c.h);
        const int s = c.scale, cell = (c.w - 8) / 3;
        auto at = [&](int frame, int x, int y) { return rgb_at(png, 8 + frame * cell + x * s, 8 + y * s); };
        const RGB light = {0xCC, 0xCC, 0xCC}, dark = {0x99, 0x99, 0x99};
        EXPECT_EQ(at(0, 0, 0), light) << "the keyed pixel shows the checkerboard";
        EXPECT_EQ(at(0, 1, 0), kRed);
        EXPECT_EQ(at(0, 3, 3), kRed);
        EXPECT_EQ(at(1, 0, 0), kGreen);
        EXPECT_EQ(at(1, 3, 1), ((3 * s) / 8 + s / 8) % 2 == 0 ? light : dark) << "alpha 0 shows it too";
        if (s == 3) {
            EXPECT_EQ(at(1, 3, 1), dark) << "the second square of the checkerboard";
        }
        RGB half = at(1, 1, 1);
        EXPECT_NEAR(half.g, (200 + 0xCC) / 2, 4) << half;
        EXPECT_EQ(at(2, 4, 3), kBlue);
        EXPECT_EQ(rgb_at(png, 8 + 5 * s, 8), RGB({255, 255, 255})) << "beside frame 0: the sheet's white";
        // Some ink in each label.
        for (int frame = 0; frame < 3; frame++) {
            int ink = 0;
            for (int y = 8 + 4 * s; y < 8 + 4 * s + 30; y++)
                for (int x = 8 + frame * cell; x < 8 + frame * cell + 40; x++) ink += rgb_at(png, x, y).r < 100;
            EXPECT_GT(ink, 10) << "label of frame " << frame;
        }
        SDL_FreeSurface(png);
    }
}

// --depth 16 shows a set as a 16-bit display does: colours cut to 5-6-5
// and the faint ring around a figure left out (the checkerboard shows
// through unchanged); at 32 bits the ring tints the checkerboard a little.
TEST(KorSprite, PreviewAtSixteenBitsShowsTheSetAsTheHandheldDoes)
{
    TempDir d;
    write_images(d);
    d.write("info", "FILES: 1\nfaint.png 100 -1 0 0\n");
    ASSERT_NE(kor_test::open_display(), nullptr);
    // A colour as a 5-6-5 pixel holds it, read back as the SDL in use reads
    // it (as the sheet is saved).
    SDL_Surface* rgb565 = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(rgb565, nullptr);
    auto cut = [rgb565](RGB c) { return kor_test::shown(rgb565, c); };
    const RGB light = {0xCC, 0xCC, 0xCC};
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        std::string out = d.file("sheet" + std::to_string(depth) + ".png");
        RunResult r = kor_sprite({"preview", d.path(), out, "--depth", std::to_string(depth)});
        ASSERT_EQ(r.status, 0) << r.err;
        SDL_Surface* png = IMG_Load(out.c_str());
        ASSERT_NE(png, nullptr);
        const RGB ground = depth == 16 ? cut(light) : light;
        EXPECT_EQ(rgb_at(png, 8 + 2, 8 + 2), depth == 16 ? cut(kGreen) : kGreen) << "the opaque figure";
        int tinted = 0;
        for (int y = 0; y < 6; y++) {
            for (int x = 0; x < 6; x++) {
                if (x > 0 && y > 0 && x < 5 && y < 5) continue;
                RGB got = rgb_at(png, 8 + x, 8 + y);
                if (depth == 16) {
                    EXPECT_EQ(got, ground) << "ring pixel " << x << "," << y;
                } else {
                    EXPECT_TRUE(kor_test::near(got, ground, 10)) << got;
                    tinted += got != ground;
                }
            }
        }
        if (depth == 32) {
            EXPECT_GT(tinted, 10) << "at 32 bits the ring blends";
        }
        SDL_FreeSurface(png);
    }
    SDL_FreeSurface(rgb565);
}

TEST(KorSprite, PreviewRefusesWhatItCannotDo)
{
    TempDir d;
    write_images(d);
    d.write("ok/info", "FILES: 1\n../a.png 100 -1 0 0\n");
    d.write("broken/info", "FILES: 1\nnone.png 100 -1 0 0\n");
    d.write("empty/info", "FILES: 0\n");
    const std::string out = d.file("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"preview", d.file("broken"), out},
         "kor-sprite: " + d.file("broken") + " does not load: frame 0: ERROR loading frame '" + d.file("broken") +
             "/none.png' (kor-sprite check " + d.file("broken") + " lists every problem)\n"},
        {{"preview", d.file("empty"), out}, "kor-sprite: " + d.file("empty") + " has no frames to show\n"},
        {{"preview", d.file("ok"), out, "--font", d.file("a.png")},
         "kor-sprite: cannot load the font '" + d.file("a.png") + "' for the labels (--font FILE names another)\n"},
        {{"preview", d.file("ok"), d.path()},
         "kor-sprite: cannot write " + d.path() + ": *KOR_SavePNG: ERROR saving image file: '" + d.path() +
             "' - Reason: Is a directory\n"},
        {{"preview", d.file("ok"), out, "--scale", "0"},
         "kor-sprite: --scale takes a whole number from 1 to 16, not '0'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--scale=17"},
         "kor-sprite: --scale takes a whole number from 1 to 16, not '17'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--scale", "2x"},
         "kor-sprite: --scale takes a whole number from 1 to 16, not '2x'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--scale", "99999999999999999999"},
         "kor-sprite: --scale takes a whole number from 1 to 16, not '99999999999999999999'\nTry 'kor-sprite "
         "--help'.\n"},
        {{"preview", d.file("ok"), out, "--scale"}, "kor-sprite: --scale needs a value\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--sclae", "2"},
         "kor-sprite: preview has no option '--sclae'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok")},
         "kor-sprite: preview takes a sprite directory and an output file\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--depth", "24"},
         "kor-sprite: --depth takes 16 or 32, not '24'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--depth=8"},
         "kor-sprite: --depth takes 16 or 32, not '8'\nTry 'kor-sprite --help'.\n"},
        {{"preview", d.file("ok"), out, "--depth"}, "kor-sprite: --depth needs a value\nTry 'kor-sprite --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = kor_sprite(c.args);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "nothing written";
    }
    // The same set draws once the font is found.
    RunResult r = kor_sprite({"preview", d.file("ok"), out, "--font", kor_test::freesans_path()});
    EXPECT_EQ(r.status, 0) << r.err;
}

// grid's output, saved beside its image, loads with the toolkit into
// exactly the cells that are not fully transparent.
TEST(KorSprite, GridCutsAnImageTheToolkitLoadsBack)
{
    TempDir d;
    // 3 x 2 cells of 4 x 3 and one column to spare; cell (1, 0) and cell
    // (2, 1) are fully transparent, cell (0, 1) only half.
    Image sheet(13, 6);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 13; x++) sheet.set(x, y, {x * 19, y * 40, 100});
    sheet.fill_rect(4, 0, 4, 3, kBlack);
    for (int y = 0; y < 3; y++)
        for (int x = 4; x < 8; x++) sheet.set(x, y, kBlack, 0);
    for (int y = 3; y < 6; y++)
        for (int x = 8; x < 12; x++) sheet.set(x, y, kBlack, 0);
    sheet.set(0, 3, {1, 2, 3}, 128);
    ASSERT_TRUE(sheet.save_png_rgba(d.file("hero.png")));

    RunResult r = kor_sprite({"grid", d.file("hero.png"), "4", "3", "75"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "kor-sprite: note: '" + d.file("hero.png") +
                         "' is 13x6: the last 1 columns and 0 rows of pixels make no whole cell and are left out\n");
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"FILES: 4",
                                        "# hero.png cut into 4x3 cells by kor-sprite grid: 4 of 6, 2 fully "
                                        "transparent left out; name x,y,w,h, pause ms, no colour key",
                                        "hero.png@0,0,4,3 75 -1 0 0", "hero.png@8,0,4,3 75 -1 0 0",
                                        "hero.png@0,3,4,3 75 -1 0 0", "hero.png@4,3,4,3 75 -1 0 0"}));
    d.write("info", r.out);

    ASSERT_NE(kor_test::open_display(), nullptr);
    KOR_SpriteBase set;
    ASSERT_EQ(load(set, d.path()).rc, 0);
    ASSERT_EQ(set.mNumframes, 4);
    SDL_Surface* img = IMG_Load(d.file("hero.png").c_str());
    ASSERT_NE(img, nullptr);
    const int cells[4][2] = {{0, 0}, {8, 0}, {0, 3}, {4, 3}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        SDL_Surface* frame = set.mAnim[i].image;
        EXPECT_EQ(set.mAnim[i].pause, 75);
        ASSERT_EQ(frame->w, 4);
        ASSERT_EQ(frame->h, 3);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++) {
                if (i == 2 && x == 0 && y == 0) continue;  // the half pixel
                EXPECT_EQ(rgb_at(frame, x, y), rgb_at(img, cells[i][0] + x, cells[i][1] + y)) << x << "," << y;
            }
    }
    EXPECT_NE(set.mAnim[2].image->format->Amask, 0u) << "the half-transparent cell keeps its alpha";
    SDL_FreeSurface(img);
    set.free();

    // The check of what grid made is clean.
    r = kor_sprite({"check", d.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, d.path() + ": 4 frames, loads clean\n");
}

TEST(KorSprite, BadArgumentsAndFilesGetClearErrors)
{
    TempDir d;
    write_images(d);
    d.write("not an image.png", "x");
    Image(1100, 1000).save_png_rgba(d.file("big.png"));
    const std::string a = d.file("a.png");
    const std::string usage = "\nTry 'kor-sprite --help'.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, "kor-sprite: no command given" + usage},
        {{"draw"}, "kor-sprite: unknown command 'draw'" + usage},
        {{"--frobnicate"}, "kor-sprite: unknown command '--frobnicate'" + usage},
        {{"check"}, "kor-sprite: check takes one sprite directory" + usage},
        {{"check", "a", "b"}, "kor-sprite: check takes one sprite directory" + usage},
        {{"check", ""}, "kor-sprite: the sprite directory is an empty name" + usage},
        {{"grid", a, "4"}, "kor-sprite: grid takes IMAGE W H and an optional PAUSE_MS" + usage},
        {{"grid", a, "0", "4"}, "kor-sprite: W must be a whole number from 1 to 65535, not '0'" + usage},
        {{"grid", a, "4", "-4"}, "kor-sprite: H must be a whole number from 1 to 65535, not '-4'" + usage},
        {{"grid", a, "4", "65536"}, "kor-sprite: H must be a whole number from 1 to 65535, not '65536'" + usage},
        {{"grid", a, " 4", "4"}, "kor-sprite: W must be a whole number from 1 to 65535, not ' 4'" + usage},
        {{"grid", a, "4", "4", "-1"}, "kor-sprite: PAUSE_MS must be a whole number of milliseconds, not '-1'" + usage},
        {{"grid", a, "4", "4", "2147483648"},
         "kor-sprite: PAUSE_MS must be a whole number of milliseconds, not '2147483648'" + usage},
        {{"grid", "", "4", "4"}, "kor-sprite: the image is an empty name" + usage},
        {{"grid", a, "5", "4"}, "kor-sprite: '" + a + "' is 4x4: smaller than one 5x4 cell\n"},
        {{"grid", d.file("none.png"), "4", "4"},
         "kor-sprite: cannot load image '" + d.file("none.png") + "': Couldn't open " + d.file("none.png") + "\n"},
        {{"grid", d.file("not an image.png"), "4", "4"},
         "kor-sprite: 'not an image.png' has white space in its name, which an info file cannot hold\n"},
        {{"grid", d.path() + "/", "4", "4"}, "kor-sprite: '" + d.path() + "/' names no file\n"},
        {{"grid", d.file("big.png"), "1", "1"},
         "kor-sprite: '" + d.file("big.png") + "' holds 1100000 cells of 1x1, more than a frame set may have "
                                               "(1048576)\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& s : c.args) shown += "[" + s + "]";
        SCOPED_TRACE(shown);
        RunResult r = kor_sprite(c.args);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Files that crash or exhaust SDL's decoders reach the tool only through
// the toolkit's checked loader: check and grid refuse each with its reason
// and end normally.
TEST(KorSprite, HostileImagesAreRefusedWithTheirReason)
{
    using namespace kor_test::bytes;
    TempDir d;
    std::string gif_bytes = gif(40, 30, 11, std::string(100, '\xff'));  // broken LZW data, named .png
    gif_bytes.resize(125, '\0');
    d.write("gif-as.png", gif_bytes);
    d.write("rle.bmp", bmp(12543, 256, 8, 1, 2, std::string("\x00\x01", 2), 2));
    d.write("header.tga", tga_header(65535, 65535));
    d.write("bomb.png", png_header(16000, 16000));
    ASSERT_EQ(mkfifo(d.file("pipe.png").c_str(), 0600), 0);
    struct Case {
        const char* file;
        std::string reason;  // how SDL_GetError() ends
    };
    const std::vector<Case> cases = {
        {"gif-as.png", "Corrupt GIF file '$F': Failed to read from given file"},
        {"rle.bmp", "Unsupported BMP file: '$F' is compressed (method 1)"},
        {"header.tga", "Image '$F' is 65535x65535 pixels, over the limit of 16383x32768 and 67108864 pixels"},
        {"bomb.png", "Image '$F' is 16000x16000 pixels, over the limit of 16383x32768 and 67108864 pixels"},
        {"pipe.png", "$F is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = d.file(c.file);
        std::string reason = c.reason;
        reason.replace(reason.find("$F"), 2, file);

        d.write("info", std::string("FILES: 1\n") + c.file + " 100 -1 0 0\n");
        RunResult r = kor_sprite({"check", d.path()});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 2);
        std::vector<std::string> out = lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), d.file("info") + ":2: error: frame 0: cannot load image '" + file + "': " + reason);
        EXPECT_EQ(out.back(), d.path() + ": would fail to load: 1 error, 0 warnings");

        r = kor_sprite({"grid", file, "4", "4"});
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr("kor-sprite: cannot load image '" + file + "': " + reason + "\n"))
            << r.err;
    }
}

TEST(KorSprite, HelpVersionAndNoVideoDriverSet)
{
    RunResult r = kor_sprite({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, StartsWith("Usage: kor-sprite check DIR\n")) << r.out;
    EXPECT_THAT(r.out, HasSubstr("kor-sprite grid IMAGE W H [PAUSE_MS]"));
    EXPECT_EQ(r.err, "");
    r = kor_sprite({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, StartsWith("kor-sprite "));

    // Without SDL_VIDEODRIVER (and without a display) the dummy driver is used.
    TempDir d;
    write_images(d);
    d.write("info", "FILES: 1\na.png 100 -1 0 0\n");
    r = kor_sprite({"check", d.path()}, {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, d.path() + ": 1 frame, loads clean\n");
}

// ---------------------------------------------------------------------------
// Maps
// ---------------------------------------------------------------------------

namespace {

std::string tool_map(const std::string& extra_layer_attrs, const std::string& data)
{
    return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"4\" "
           "tileheight=\"4\" backgroundcolor=\"#203040\">\n"
           " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"4\" tileheight=\"4\"><image source=\"sheet.png\"/></tileset>\n"
           " <layer id=\"1\" name=\"l\" width=\"3\" height=\"2\"" + extra_layer_attrs + ">\n  <data encoding=\"csv\">" + data +
           "</data>\n </layer>\n</map>\n";
}

}  // namespace

TEST(KorSprite, MapCheckListsProblemsWithTheirLines)
{
    TempDir d;
    write_images(d);
    std::string clean = d.write("clean.tmx", tool_map("", "1,2,0,\n2,1,1"));
    std::string warned = d.write("warned.tmx", tool_map(" offsetx=\"2.5\"", "1,2,0,2,1,1"));
    std::string broken = d.write("broken.tmx", tool_map("", "1,2,0,\n2,9,3"));
    RunResult r = kor_sprite({"map", "check", clean});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, clean + ": 3x2 cells of 4x4 pixels (12x8 pixels from 0,0), 1 tile layers, 0 object layers with 0 "
                             "objects, 1 tilesets\n");
    r = kor_sprite({"map", "check", warned});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(lines(r.out).at(0), "*KOR_Map.LoadTMX: Warning " + warned + ":4: offsetx=2.5 of <layer> is drawn at whole pixels (3)");
    r = kor_sprite({"map", "check", broken});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "*KOR_Map.LoadTMX: ERROR " + broken + ":5: tile id 9 of layer 'l' (cell 1, 1) lies beyond every tileset\n"
                     "*KOR_Map.LoadTMX: ERROR " + broken + ":5: tile id 3 of layer 'l' (cell 2, 1) lies beyond every tileset\n")
        << "every bad cell is named";
    // Every problem of a map, not only the first that ends its load: a
    // tileset whose image is missing (its tiles are not named again), a
    // layer of malformed data, an object of a tile beyond every tileset,
    // and another layer's opacity out of range.
    std::string many = d.write("many.tmx",
        "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"4\" "
        "tileheight=\"4\">\n"
        " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"4\" tileheight=\"4\"><image source=\"sheet.png\"/></tileset>\n"
        " <tileset firstgid=\"10\" name=\"gone\" tilewidth=\"4\" tileheight=\"4\"><image source=\"gone.png\"/></tileset>\n"
        " <layer id=\"1\" name=\"a\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,2,x,1,1,1</data></layer>\n"
        " <layer id=\"2\" name=\"b\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,10,11,1,1,1</data></layer>\n"
        " <objectgroup id=\"3\" name=\"o\">\n  <object id=\"1\" gid=\"99\" x=\"0\" y=\"4\"/>\n"
        "  <object id=\"2\" name=\"fine\" x=\"1\" y=\"1\"/>\n </objectgroup>\n"
        " <layer id=\"4\" name=\"c\" width=\"3\" height=\"2\" opacity=\"3\"><data encoding=\"csv\">1,1,1,1,1,1</data>"
        "</layer>\n</map>\n");
    r = kor_sprite({"map", "check", many});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    std::vector<std::string> found = lines(r.out);
    ASSERT_EQ(found.size(), 4u) << r.out;
    EXPECT_EQ(found[0].rfind("*KOR_Map.LoadTMX: ERROR " + many + ":4: image '", 0), 0u) << found[0];
    EXPECT_EQ(found[1], "*KOR_Map.LoadTMX: ERROR " + many + ":5: CSV data holds something that is not a tile id");
    EXPECT_EQ(found[2], "*KOR_Map.LoadTMX: ERROR " + many + ":8: tile object's id 99 lies beyond every tileset");
    EXPECT_EQ(found[3], "*KOR_Map.LoadTMX: ERROR " + many + ":11: opacity 3 is not between 0 and 1");
    EXPECT_EQ(kor_sprite({"map", "check"}).status, 2);
    EXPECT_EQ(kor_sprite({"map", "paint", clean}).status, 2);
}

TEST(KorSprite, MapRenderDrawsTheWholeMapOverItsBackground)
{
    TempDir d;
    write_images(d);
    std::string map = d.write("m.tmx", tool_map("", "1,2,0,\n2,1,1"));
    std::string png = d.file("m.png");
    RunResult r = kor_sprite({"map", "render", map, png});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    SDL_Surface* img = IMG_Load(png.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 12);
    EXPECT_EQ(img->h, 8);
    // Tile 1 is the sheet's left half (red, magenta corner), tile 2 its right half.
    EXPECT_EQ(rgb_at(img, 0, 0), kMagenta);
    EXPECT_EQ(rgb_at(img, 1, 1), kRed);
    EXPECT_EQ(rgb_at(img, 5, 1), kYellow);
    EXPECT_EQ(rgb_at(img, 9, 2), (RGB{0x20, 0x30, 0x40})) << "an empty cell shows the background colour";
    EXPECT_EQ(rgb_at(img, 1, 5), kYellow);
    EXPECT_EQ(rgb_at(img, 4, 4), kMagenta);
    SDL_FreeSurface(img);
    r = kor_sprite({"map", "render", d.file("none.tmx"), png});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("does not load"), std::string::npos) << r.err;
}

TEST(KorSprite, MapCommandsTakeAKeyedTileAnimatedInNoTime)
{
    // A keyed tileset whose animated tile has no duration: on sdl12-compat
    // at 32 bits (and at 16 and 24 bits on both) its tiles are drawn from
    // runs, which were freed twice; check and render crashed on it.
    TempDir d;
    write_images(d);
    std::string map = d.write("m.tmx", tool_map("", "1,2,0,\n2,1,1"));
    const std::string keyed = "<image source=\"sheet.png\" trans=\"ff00ff\"/><tile id=\"0\"><animation>"
                              "<frame tileid=\"1\"/><frame tileid=\"0\" durration=\"10\"/></animation></tile>";
    std::string text = kor_test::read_file(map);
    text.replace(text.find("<image source=\"sheet.png\"/>"), 26, keyed);
    d.write("m.tmx", text);
    RunResult r = kor_sprite({"map", "check", map});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string png = d.file("m.png");
    r = kor_sprite({"map", "render", map, png});
    EXPECT_EQ(r.signal, 0) << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    SDL_Surface* img = IMG_Load(png.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(rgb_at(img, 0, 0), kYellow) << "the animated tile (red, magenta corner) shows its first frame";
    EXPECT_EQ(rgb_at(img, 1, 5), kYellow);
    SDL_FreeSurface(img);
}

TEST(KorSprite, PreviewSizesItsWorkBeforeLoadingAndWritesSafely)
{
    TempDir d;
    write_images(d);
    // 100,000 frames of one small sheet: refused before a frame is loaded.
    std::string info = "FILES: 100000\n";
    for (int i = 0; i < 100000; i++) info += "../sheet.png@0,0,4,4 10 -1 0 0\n";
    d.write("many/info", info);
    const std::string out = d.file("out.png");
    RunResult r = kor_sprite({"preview", d.file("many"), out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kor-sprite: " + d.file("many") +
                         " has 100000 frames: the contact sheet would be at least 278585 pixels high, more than 16384\n");
    // At scale 16 the frames may hold what a 16384 x 16384 sheet shows of
    // them: 4 MiB, less than 300 frames of 64 x 64 hold.
    ASSERT_TRUE(kor_test::Image(64, 64, {1, 2, 3}).save_png(d.file("big.png")));
    info = "FILES: 300\n";
    for (int i = 0; i < 300; i++) info += "../big.png 10 -1 0 0\n";
    d.write("large/info", info);
    r = kor_sprite({"preview", d.file("large"), out, "--scale", "16"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("kor-sprite: " + d.file("large") + " does not load: frame 256: ERROR frame '", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("over its memory budget of 4194304 bytes"), std::string::npos) << r.err;
    EXPECT_NE(access(out.c_str(), F_OK), 0);

    // The output: a FIFO is refused at once; a link is replaced, its
    // target left as it was.
    d.write("ok/info", "FILES: 1\n../a.png 100 -1 0 0\n");
    const std::string fifo = d.file("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    r = kor_sprite({"preview", d.file("ok"), fifo});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kor-sprite: cannot write " + fifo + ": *KOR_SavePNG: ERROR saving image file: '" + fifo +
                         "' - Reason: a FIFO is in its place\n");
    const std::string target = d.write("target.txt", "keep me");
    const std::string link = d.file("link.png");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    r = kor_sprite({"preview", d.file("ok"), link});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kor_test::read_file(target), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}
