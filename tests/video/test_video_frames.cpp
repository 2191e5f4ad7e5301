// Frame sets loaded from info files: the format, the log, and every way a
// sprite directory can be broken.
//
// Frame sets made in code (files, a numbered pattern, a sheet, frame by
// frame) against the info file that says the same: each case loads both and
// compares status, frames, pixels, keys, pauses and the log line by line,
// failures included.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>

#include <SDL_image.h>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"
#include "video/video_image.h"

using namespace kor_test::sprites;
using kor_test::fill;
using kor_test::lines;
using kor_test::rgb_at;

namespace {

// The three images of every fixture directory. Each is magenta with a black
// pixel at (0, 0) and its own colour at (1, 0), so one draw shows which image
// a frame holds and whether black or magenta is keyed out.
struct FixtureImage {
    const char* name;
    int w, h;
    RGB id;
};
const FixtureImage kImages[] = {
    {"a.png", 8, 6, {200, 10, 10}},
    {"b.png", 10, 7, {10, 200, 10}},
    {"c.png", 12, 9, {10, 10, 200}},
};
const RGB kGround = {50, 60, 70};

void write_images(const TempDir& d)
{
    for (const FixtureImage& fi : kImages) {
        Image img(fi.w, fi.h, kMagenta);
        img.set(0, 0, kBlack);
        img.set(1, 0, fi.id);
        ASSERT_TRUE(img.save_png(d.file(fi.name)));
    }
}

enum Key { NO_KEY, BLACK_KEY, MAGENTA_KEY };

struct Frame {
    char image;  // 'a', 'b' or 'c'
    int pause;
    Key key;
};

std::ostream& operator<<(std::ostream& os, Key k)
{
    return os << (k == NO_KEY ? "no key" : k == BLACK_KEY ? "black key" : "magenta key");
}

// Draws frame i alone over a plain ground and checks image, key and pause.
void expect_frame(SDL_Surface* screen, const KOR_SpriteBase& set, int i, const Frame& want, const char* what)
{
    SCOPED_TRACE(std::string(what) + ", frame " + std::to_string(i));
    ASSERT_NE(set.mAnim[i].image, nullptr);
    const FixtureImage& fi = kImages[want.image - 'a'];
    EXPECT_EQ(set.mAnim[i].image->w, fi.w);
    EXPECT_EQ(set.mAnim[i].image->h, fi.h);
    EXPECT_EQ(set.mAnim[i].pause, want.pause);
    fill(screen, kGround);
    ZUL_SurfaceDraw(screen, set.mAnim[i].image, 0, 0);
    EXPECT_EQ(rgb_at(screen, 1, 0), fi.id);
    EXPECT_EQ(rgb_at(screen, 0, 0), want.key == BLACK_KEY ? kGround : kBlack) << want.key;
    EXPECT_EQ(rgb_at(screen, 2, 0), want.key == MAGENTA_KEY ? kGround : kMagenta) << want.key;
}

int open_fds()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d == NULL) return -1;
    while (readdir(d) != NULL) n++;
    closedir(d);
    return n;
}

struct InfoCase {
    const char* what;
    std::string info;
    int rc;
    std::vector<std::string> out;  // "$D" stands for the directory
    int built;
    std::vector<Frame> frames;
    int w, h;                      // mW, mH
};

std::string frame_line(int n, const char* name) { return "\tframe " + std::to_string(n) + ": $D/" + name; }

const std::string kLongComment = "#" + std::string(253, 'x') + "b.png 5 0 0 0\n";

const std::vector<InfoCase> kInfoCases = {
    {"header with a blank",
     "FILES: 2\nb.png 100 255 0 255\na.png 50 -1 0 0\n", 0,
     {load_line(2), frame_line(0, "b.png"), frame_line(1, "a.png"), loaded_line(2)},
     1, {{'b', 100, MAGENTA_KEY}, {'a', 50, NO_KEY}}, 10, 7},
    {"header without the blank, other white space, CR LF line ends, no final line end",
     "FILES:\t \t2\r\na.png 50 0 0 0\r\nb.png 60 0 0 0", 0,
     {load_line(2), frame_line(0, "a.png"), frame_line(1, "b.png"), loaded_line(2)},
     1, {{'a', 50, BLACK_KEY}, {'b', 60, BLACK_KEY}}, 8, 6},
    {"comments, blank, CR and empty lines between frames keep the numbers consecutive",
     "FILES: 3\n# a comment\n\na.png 10 -1 0 0\n\r\n#\nb.png 20 -1 0 0\n\n\n# c\nc.png 30 -1 0 0\n", 0,
     {load_line(3), frame_line(0, "a.png"), frame_line(1, "b.png"), frame_line(2, "c.png"), loaded_line(3)},
     1, {{'a', 10, NO_KEY}, {'b', 20, NO_KEY}, {'c', 30, NO_KEY}}, 8, 6},
    {"missing and malformed fields keep the previous line's values",
     "FILES: 5\na.png 80 255 0 255\nb.png\nc.png 20\na.png 30 x 0 0\n   \n", 0,
     {load_line(5), frame_line(0, "a.png"), frame_line(1, "b.png"), frame_line(2, "c.png"),
      frame_line(3, "a.png"), frame_line(4, "a.png"), loaded_line(5)},
     1, {{'a', 80, MAGENTA_KEY}, {'b', 80, MAGENTA_KEY}, {'c', 20, MAGENTA_KEY}, {'a', 30, MAGENTA_KEY},
         {'a', 30, MAGENTA_KEY}}, 8, 6},
    {"a first frame line of only a name: pause 0, black key",
     "FILES: 1\nc.png\n", 0,
     {load_line(1), frame_line(0, "c.png"), loaded_line(1)},
     1, {{'c', 0, BLACK_KEY}}, 12, 9},
    {"only the low 8 bits of each component count; green and blue ignored without red",
     "FILES: 2\na.png 1 511 256 767\nb.png 2 -5 0 0\n", 0,
     {load_line(2), frame_line(0, "a.png"), frame_line(1, "b.png"), loaded_line(2)},
     1, {{'a', 1, MAGENTA_KEY}, {'b', 2, NO_KEY}}, 8, 6},
    {"more frame lines than declared: the rest is not read",
     "FILES: 1\nc.png 10 -1 0 0\nmissing.png 10 0 0 0\n", 0,
     {load_line(1), frame_line(0, "c.png"), loaded_line(1)},
     1, {{'c', 10, NO_KEY}}, 12, 9},
    {"fewer frame lines than declared: only the frames loaded count",
     "FILES: 4\na.png 10 -1 0 0\nb.png 20 -1 0 0\n", 0,
     {load_line(4), frame_line(0, "a.png"), frame_line(1, "b.png"), loaded_line(2)},
     1, {{'a', 10, NO_KEY}, {'b', 20, NO_KEY}}, 8, 6},
    {"0 frames declared",
     "FILES: 0\na.png 10 -1 0 0\n", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"empty file",
     "", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"first line always the header, even a comment",
     "# FILES: 2\na.png 10 -1 0 0\n", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"header word in lower case",
     "files: 2\na.png 10 -1 0 0\n", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"header word indented",
     " FILES: 2\na.png 10 -1 0 0\n", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"header count without digits",
     "FILES: -\na.png 10 -1 0 0\n", 0,
     {load_line(0), loaded_line(0)}, 1, {}, 0, 0},
    {"a comment longer than 254 characters is skipped whole",
     "FILES: 1\n" + kLongComment + "a.png 10 -1 0 0\n", 0,
     {load_line(1), frame_line(0, "a.png"), loaded_line(1)},
     1, {{'a', 10, NO_KEY}}, 8, 6},
    {"only the first character makes a comment: an indented '#' is an image name",
     "FILES: 2\na.png 10 -1 0 0\n  # indented\n", -1,
     {load_line(2), frame_line(0, "a.png"), "\tframe 1: ERROR loading frame '$D/#'",
      "\tframe 1: Reason: No such file or directory"},
     1, {{'a', 10, NO_KEY}}, 8, 6},
    {"a first frame line of only blanks names the directory itself",
     "FILES: 2\n   \na.png\n", -1,
     {load_line(2), "\tframe 0: ERROR loading frame '$D/'", "\tframe 0: Reason: $D/ is not a regular file"}, 1, {}, 0,
     0},
    {"names that are directories",
     "FILES: 3\na.png 10 -1 0 0\n.\nsub\n", -1,
     {load_line(3), frame_line(0, "a.png"), "\tframe 1: ERROR loading frame '$D/.'",
      "\tframe 1: Reason: $D/. is not a regular file"},
     1, {{'a', 10, NO_KEY}}, 8, 6},
    {"missing frame image: frames before it stay",
     "FILES: 3\nb.png 10 -1 0 0\nmissing.png 10 0 0 0\nc.png\n", -1,
     {load_line(3), frame_line(0, "b.png"), "\tframe 1: ERROR loading frame '$D/missing.png'",
      "\tframe 1: Reason: No such file or directory"},
     1, {{'b', 10, NO_KEY}}, 10, 7},
    {"negative count",
     "FILES: -3\na.png 10 -1 0 0\n", -1,
     {"*KOR_SpriteBase.init: ERROR frame count -3 out of range (0 to 1048576)"}, 0, {}, 0, 0},
    {"count above the limit",
     "FILES: 1048577\na.png 10 -1 0 0\n", -1,
     {"*KOR_SpriteBase.init: ERROR frame count 1048577 out of range (0 to 1048576)"}, 0, {}, 0, 0},
    {"count beyond int's range",
     "FILES: 99999999999999999999\na.png 10 -1 0 0\n", -1,
     {"*KOR_SpriteBase.init: ERROR frame count 2147483647 out of range (0 to 1048576)"}, 0, {}, 0, 0},
};

class SpriteBaseInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(320, 240);
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override { seams::reset(); }
    SDL_Surface* screen = nullptr;
};

}  // namespace

TEST_F(SpriteBaseInfo, FormatTable)
{
    int fds = open_fds();
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        write_images(d);
        d.write("info", c.info);
        KOR_SpriteBase set;
        Loaded r = load(set, d.path());
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(lines(r.out), want_lines(c.out, d.path()));
        EXPECT_EQ(set.mBuilt, c.built);
        ASSERT_EQ(set.mNumframes, (int)c.frames.size());
        for (size_t i = 0; i < c.frames.size(); i++) expect_frame(screen, set, (int)i, c.frames[i], c.what);
        EXPECT_EQ(set.mW, c.w);
        EXPECT_EQ(set.mH, c.h);
        EXPECT_EQ(open_fds(), fds) << "info file left open";
        set.free();
    }
}

TEST_F(SpriteBaseInfo, MissingInfoFileLeavesTheSetUnchanged)
{
    TempDir d;
    KOR_SpriteBase fresh;
    Loaded r = load(fresh, d.path() + "/nothing");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.out, "ERROR opening file " + d.path() + "/nothing/info\n\n");
    EXPECT_EQ(fresh.mBuilt, 0);
    EXPECT_EQ(fresh.mAnim, nullptr);

    // A loaded set keeps its frames.
    write_images(d);
    d.write("info", "FILES: 1\nb.png 10 -1 0 0\n");
    KOR_SpriteBase set;
    ASSERT_EQ(load(set, d.path()).rc, 0);
    SDL_Surface* frame = set.mAnim[0].image;
    EXPECT_EQ(load(set, d.path() + "/nothing").rc, -1);
    EXPECT_EQ(set.mBuilt, 1);
    EXPECT_EQ(set.mNumframes, 1);
    EXPECT_EQ(set.mAnim[0].image, frame);
    EXPECT_EQ(set.mW, 10);
    set.free();
}

TEST_F(SpriteBaseInfo, InfoThatCannotBeReadFailsTheLoad)
{
    TempDir d;
    d.mkdir("info");
    KOR_SpriteBase set;
    Loaded r = load(set, d.path());
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.out, "*KOR_SpriteBase.init: ERROR reading file " + d.path() + "/info: Is a directory\n");
    EXPECT_EQ(set.mBuilt, 0);
}

TEST_F(SpriteBaseInfo, NamesAndPathsUpTo254Characters)
{
    TempDir d;
    const std::string dir = d.path();
    ASSERT_LT(dir.size(), 200u);
    const size_t fits = 254 - dir.size() - 1;  // "dir/name" of exactly 254
    const std::string longest(fits, 'n');
    solid_png(d, longest, 3, 2, kMagenta);

    struct Case {
        std::string name;
        int rc;
        std::string last_line;
    };
    const std::vector<Case> cases = {
        {longest, 0, "*KOR_SpriteBase: Sprite frames loaded: 1"},
        {longest + "n", -1, "\tframe 0: ERROR image path longer than 254 characters"},
        {std::string(255, 'n'), -1, "\tframe 0: ERROR image name longer than 254 characters"},
        {std::string(5000, 'n'), -1, "\tframe 0: ERROR image name longer than 254 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        d.write("info", "FILES: 1\n" + c.name + " 10 -1 0 0\n");
        KOR_SpriteBase set;
        Loaded r = load(set, dir);
        EXPECT_EQ(r.rc, c.rc);
        std::vector<std::string> out = lines(r.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.last_line);
        EXPECT_EQ(set.mNumframes, c.rc == 0 ? 1 : 0);
        set.free();
    }

    // The info file's own path: "dir/info" of 254 characters is tried, one
    // more is refused before anything is opened.
    KOR_SpriteBase set;
    std::string dir249 = "/" + std::string(248, 'd');
    EXPECT_EQ(load(set, dir249).out, "ERROR opening file " + dir249 + "/info\n\n");
    Loaded r = load(set, dir249 + "d");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.out, "*KOR_SpriteBase.init: ERROR info file path longer than 254 characters\n");
}

TEST_F(SpriteBaseInfo, ConversionFailureFailsTheLoad)
{
    TempDir d;
    write_images(d);
    d.write("info", "FILES: 2\nb.png 10 -1 0 0\nc.png 20 -1 0 0\n");
    struct Case {
        int fail_at;
        int frames, w, h;
    };
    for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 1, 10, 7}}) {
        SCOPED_TRACE(c.fail_at);
        seams::reset();
        seams::state().create_surface_fail_at = c.fail_at;
        KOR_SpriteBase set;
        Loaded r = load(set, d.path());
        EXPECT_EQ(r.rc, -1);
        const char* name = c.fail_at == 1 ? "b.png" : "c.png";
        std::string want = load_line(2) + "\n";
        if (c.fail_at == 2) want += frame_line(0, "b.png") + "\n";
        want += frame_line(c.fail_at - 1, name) + "\n";
        want += "\tframe " + std::to_string(c.fail_at - 1) + ": ERROR converting frame '$D/" + name +
                "' to the display format: test seam: SDL_CreateRGBSurface fails\n";
        EXPECT_EQ(r.out, with_dir(want, d.path()));
        EXPECT_EQ(set.mBuilt, 1);
        EXPECT_EQ(set.mNumframes, c.frames);
        EXPECT_EQ(set.mW, c.w);
        EXPECT_EQ(set.mH, c.h);
        set.free();
    }
}

TEST_F(SpriteBaseInfo, SecondInitReplacesTheFrames)
{
    TempDir big, small;
    write_images(big);
    write_images(small);
    big.write("info", "FILES: 2\nc.png 10 -1 0 0\nb.png 10 -1 0 0\n");
    small.write("info", "FILES: 1\na.png 30 0 0 0\n");

    KOR_SpriteBase set;
    ASSERT_EQ(load(set, big.path()).rc, 0);
    ASSERT_EQ(set.mW, 12);
    long freed = seams::state().surfaces_freed;
    ASSERT_EQ(load(set, small.path()).rc, 0);
    // Both old frames and the one loaded image (converted, then released).
    EXPECT_EQ(seams::state().surfaces_freed - freed, 3);
    EXPECT_EQ(set.mNumframes, 1);
    EXPECT_EQ(set.mW, 8);
    EXPECT_EQ(set.mH, 6);
    expect_frame(screen, set, 0, {'a', 30, BLACK_KEY}, "second load");

    // A header without a count after a load: no frames, not the old count.
    small.write("info", "nothing here\na.png\n");
    ASSERT_EQ(load(set, small.path()).rc, 0);
    EXPECT_EQ(set.mNumframes, 0);
    EXPECT_EQ(set.mW, 0);

    set.free();
    set.free();
    EXPECT_EQ(set.mBuilt, 0);
    EXPECT_EQ(set.mAnim, nullptr);
}

// frameCount() and frame(n) show only what is loaded and usable: nothing on a
// new, freed or failed set, the frames loaded before a failing one, and null
// for any index outside them.
TEST_F(SpriteBaseInfo, AccessorsShowOnlyUsableFrames)
{
    KOR_SpriteBase set;
    EXPECT_EQ(set.frameCount(), 0) << "a new set";
    EXPECT_EQ(set.frame(0), nullptr);

    TempDir d;
    write_images(d);
    d.write("info", "FILES: 3\nb.png 10 -1 0 0\nc.png 20 -1 0 0\nmissing.png 30 -1 0 0\n");
    EXPECT_EQ(load(set, d.path()).rc, -1);
    ASSERT_EQ(set.frameCount(), 2) << "the frames before the missing one";
    for (int n = 0; n < 2; n++) {
        ASSERT_NE(set.frame(n), nullptr) << n;
        EXPECT_EQ(set.frame(n), &set.mAnim[n]) << n;
    }
    EXPECT_EQ(set.frame(1)->pause, 20);
    for (int n : {-1, 2, 3, INT_MIN, INT_MAX}) EXPECT_EQ(set.frame(n), nullptr) << n;

    set.free();
    EXPECT_EQ(set.frameCount(), 0) << "a freed set";
    EXPECT_EQ(set.frame(0), nullptr);
}

// Real PNG files of other colour types: palette and grey frames keyed by the
// info file, frames keyed by the image file itself, and a broken file.
TEST_F(SpriteBaseInfo, PngSuiteFramesKeepTheirKeysThroughConversion)
{
    struct Case {
        const char* file;
        bool key_from_info;  // key = colour of the image's pixel (0, 0); else the file's own key
    };
    const Case cases[] = {
        {"basn3p08.png", true},   // 8-bit palette
        {"basn0g08.png", true},   // 8-bit grey
        {"ftbbn3p08.png", false}, // palette with a transparent entry
        {"ftbrn2c08.png", false}, // truecolour with a transparent colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string src = kor_test::data_path(std::string("pngsuite/") + c.file);
        SDL_Surface* ref = IMG_Load(src.c_str());
        ASSERT_NE(ref, nullptr);
        ASSERT_EQ((ref->flags & SDL_SRCCOLORKEY) != 0, !c.key_from_info);

        RGB key;
        {
            Uint8 r, g, b;
            Uint32 v = c.key_from_info ? kor_test::pixel_at(ref, 0, 0) : ref->format->colorkey;
            SDL_GetRGB(v, ref->format, &r, &g, &b);
            key = {r, g, b};
        }
        TempDir d;
        d.write("frame.png", kor_test::read_file(src));
        std::string info = "FILES: 1\nframe.png 10 ";
        info += c.key_from_info ? std::to_string(key.r) + " " + std::to_string(key.g) + " " + std::to_string(key.b)
                                : std::string("-1 0 0");
        d.write("info", info + "\n");

        KOR_SpriteBase set;
        ASSERT_EQ(load(set, d.path()).rc, 0);
        ASSERT_EQ(set.mNumframes, 1);
        const RGB ground = {1, 2, 3};
        fill(screen, ground);
        ZUL_SurfaceDraw(screen, set.mAnim[0].image, 0, 0);
        int keyed = 0;
        for (int y = 0; y < ref->h; y++) {
            for (int x = 0; x < ref->w; x++) {
                RGB px = rgb_at(ref, x, y);
                RGB want = px == key ? ground : px;
                if (px == key) keyed++;
                ASSERT_EQ(rgb_at(screen, x, y), want) << "at " << x << "," << y;
            }
        }
        EXPECT_GT(keyed, 0);
        SDL_FreeSurface(ref);
        set.free();
    }
}

TEST_F(SpriteBaseInfo, BrokenPngFrameFailsCleanly)
{
    TempDir d;
    write_images(d);
    d.write("badcrc.png", kor_test::read_file(kor_test::data_path("png-crashers/badcrc.png")));
    d.write("info", "FILES: 3\na.png 10 -1 0 0\nbadcrc.png\nb.png\n");
    KOR_SpriteBase set;
    Loaded r = load(set, d.path());
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{load_line(3), with_dir(frame_line(0, "a.png"), d.path()),
                                                      with_dir("\tframe 1: ERROR loading frame '$D/badcrc.png'",
                                                               d.path()),
                                                      "\tframe 1: Reason: Error reading the PNG file."}));
    EXPECT_EQ(set.mNumframes, 1);
    set.free();
}

// ---------------------------------------------------------------------------
// Frame sets made in code
// ---------------------------------------------------------------------------

using namespace kor_test::sprites;
using kor_test::lines;
using kor_test::snapshot;
using kor_test::StartsWith;

namespace {

const RGB kYellow = {250, 250, 0};

// The images every case may use: solid frames with a marked pixel, a keyed
// sheet (RGB, magenta background) and an alpha sheet, each 3x2 cells of
// 12x10 with one cell left empty.
void write_code_images(const TempDir& d)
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

TEST(SpriteBaseFromCode, EachLoaderGivesWhatItsInfoFileGives)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    write_code_images(d);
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

TEST(SpriteBaseFromCode, EachImageIsDecodedOncePerLoad)
{
    ASSERT_NE(kor_test::open_display(320, 240, 32), nullptr);
    TempDir d;
    write_code_images(d);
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

TEST(SpriteBaseFromCode, PathsAreTakenAsGivenWhiteSpaceIncluded)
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

TEST(SpriteBaseFromCode, BadPatternsSheetsAndCountsAreRefusedWithALine)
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

TEST(SpriteBaseFromCode, TheReasonAnImageFailedIsKeptForTheGame)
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
