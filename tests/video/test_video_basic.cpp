// Image records and blits (KOR_Surface, ZUL_SurfaceDraw) and blocks copied
// out of an image (KOR_SurfaceCopy), checked by the pixels they leave on a
// 32-bit headless display and by the exact lines they print.
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "kor_expect.h"
#include "block_fixture.h"
#include "kor_test.h"
#include "video/video_basic.h"

using kor_test::data_path;
using kor_test::HasSubstr;
using kor_test::Image;
using kor_test::RGB;
using kor_test::rgb_at;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

const RGB kFill = {12, 34, 56};

// Every pixel of the 64 x 16 fixture has its own colour (blue is always
// 200, so none of them equals kFill).
const int kImgW = 64, kImgH = 16;
// Red depends on x alone and green on y alone, so a copy that lands one column or row off shows up
// in a channel. For x up to 63 and y up to 15 the values peak at 199 and 155, which fit a byte;
// pixel (10, 10) is {40, 105, 200}.
RGB image_rgb(int x, int y) { return RGB{10 + 3 * x, 5 + 10 * y, 200}; }

// Built from the same formula that block_on_fill uses for its expectations, so the saved files and
// the expected pixels stay in step. Change the colours in image_rgb, not here.
Image fixture_image()
{
    Image img(kImgW, kImgH);
    for (int y = 0; y < kImgH; y++)
        for (int x = 0; x < kImgW; x++) img.set(x, y, image_rgb(x, y));
    return img;
}

// The w x h block of the fixture at (sx, sy) is expected at (dx, dy) of the
// target, and the fill everywhere else.
struct Block {
    // dx, dy is the corner on the target, sx, sy the matching corner in the fixture, and w, h the
    // size left after clipping. The fixture drawn at (-10, -10) is {0, 0, 10, 10, 54, 6}.
    int dx, dy, sx, sy, w, h;
};
// With w and h of 0 the range test in block_on_fill fails for each pixel, so this block expects
// the plain fill across the whole target.
const Block kNothing = {0, 0, 0, 0, 0, 0};

// Turns a Block into a per-pixel expectation for expect_pixels. The block is captured by value, so
// callers can pass a temporary braced list. For {14, 12, 0, 0, 12, 6}, target pixel (15, 13) maps
// to fixture pixel (1, 1), which is {13, 15, 200}.
std::function<RGB(int, int)> block_on_fill(Block b)
{
    return [b](int x, int y) {
        if (x >= b.dx && x < b.dx + b.w && y >= b.dy && y < b.dy + b.h)
            return image_rgb(b.sx + x - b.dx, b.sy + y - b.dy);
        return kFill;
    };
}

// Reads row by row, so pixel (x, y) ends up at index y * s->w + x. The colour key test relies on
// this order when it looks up the old target pixel.
std::vector<RGB> colours(SDL_Surface* s)
{
    std::vector<RGB> out;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++) out.push_back(rgb_at(s, x, y));
    return out;
}

// Expects every pixel of the target to be what want says; reports the first
// few that differ with their position.
void expect_pixels(SDL_Surface* t, const std::function<RGB(int, int)>& want, const std::string& what)
{
    // The && runs bad++ for differing pixels only, and goes on counting after the third. Three
    // pixels are described in detail, while the check at the end still reports the full number.
    int bad = 0;
    for (int y = 0; y < t->h; y++) {
        for (int x = 0; x < t->w; x++) {
            RGB got = rgb_at(t, x, y);
            RGB exp = want(x, y);
            if (got != exp && bad++ < 3)
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << got << ", expected " << exp;
        }
    }
    EXPECT_EQ(bad, 0) << what << ": pixels that differ";
}

// Common ground for the record and blit tests: an open 32-bit display, a temporary directory and
// the fixture saved there as a PNG. GoogleTest builds a new object for each test, so these members
// are not carried over from one test to the next.
class Surface : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->format->BitsPerPixel, 32);
        png = dir.file("known.png");
        ASSERT_TRUE(fixture_image().save_png(png));
        // Reset last, so that the counts a test reads from seams::state() start after the setup
        // work above.
        seams::reset();
    }

    // A record holding the fixture, loaded without logging; converted to
    // the display's format when asked (then drawn by the toolkit's own row
    // copy instead of SDL's blit).
    KOR_Surface loaded(int x, int y, bool converted = false)
    {
        KOR_Surface s;
        s.x = x;
        s.y = y;
        s.surface = KOR_SurfaceLoad(png.c_str());
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and so cannot be used in a function that returns one. A failed load is reported here and
        // the record still goes back to the caller.
        EXPECT_NE(s.surface, nullptr) << png;
        if (converted) {
            EXPECT_EQ(s.convert(), 0);
        }
        // The record carries the loaded surface with it; the tests that call this helper release
        // it with free().
        return s;
    }

    SDL_Surface* screen = nullptr;
    TempDir dir;
    std::string png;
};

}  // namespace

TEST_F(Surface, LoadImgReportsEachKindOfFile)
{
    // The data contains zero bytes, so its length has to come from sizeof, less one for the
    // terminator. A std::string made from the bare pointer would end at the first zero byte.
    static const char kCutPng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x10\x08\x02\0\0\0";
    std::string bmp = dir.file("known.bmp");
    ASSERT_TRUE(fixture_image().save_bmp(bmp));
    struct Case {
        std::string file;
        int status;
        const char* verb;
        std::string why;  // the reason line after a failure's ERROR line
    };
    // The expected reasons quote the full path, so these names are worked out before the table.
    // The table then creates the files while it is being initialized, except missing.png, which is
    // only named.
    const std::string notes = dir.file("notes.png"), empty = dir.file("empty.png"), folder = dir.file("folder"),
                      cut = dir.file("cut.png");
    const std::vector<Case> cases = {
        {png, 0, "Loaded", ""},
        {bmp, 0, "Loaded", ""},
        {dir.file("missing.png"), 1, "ERROR Loading", "No such file or directory"},
        {dir.write("notes.png", "this is text, not an image\n"), 1, "ERROR Loading",
         "'" + notes + "' is not a PNG, BMP, GIF or JPEG image"},
        {dir.write("empty.png", ""), 1, "ERROR Loading", "'" + empty + "' is not a PNG, BMP, GIF or JPEG image"},
        {dir.mkdir("folder"), 1, "ERROR Loading", folder + " is not a regular file"},
        // A PNG cut off inside its header chunk.
        {dir.write("cut.png", std::string(kCutPng, sizeof kCutPng - 1)), 1, "ERROR Loading",
         "Corrupt PNG file: a chunk runs past the end of '" + cut + "'"},
    };
    for (const Case& c : cases) {
        KOR_Surface s;
        StdoutCapture cap;
        int status = s.LoadIMG(c.file.c_str());
        std::string out = cap.finish();
        EXPECT_EQ(status, c.status) << c.file;
        // A success prints one line. A failure prints two, the second built from why, so an empty
        // why means that no reason line may appear at all.
        EXPECT_EQ(out, std::string("*KOR_Surface.LoadIMG: ") + c.verb + " image file: '" + c.file + "'\n" +
                           (c.why.empty() ? "" : "*KOR_Surface.LoadIMG: Reason: " + c.why + "\n"));
        if (c.status != 0) {
            EXPECT_EQ(s.surface, nullptr) << c.file;
            // The function that returns a bare surface has to refuse the same files as the record
            // does. A failed record holds no surface, so the loop moves on without drawing or
            // freeing.
            EXPECT_EQ(KOR_SurfaceLoad(c.file.c_str()), nullptr) << c.file;
            continue;
        }
        ASSERT_NE(s.surface, nullptr) << c.file;
        kor_test::fill(screen, kFill);
        s.x = 5;
        s.y = 7;
        StdoutCapture draw_cap;
        s.draw(screen);
        EXPECT_EQ(draw_cap.finish(), "*KOR_Surface.draw: x=5, y=7\n");
        // At (5, 7) the 64 x 16 image covers columns 5 to 68 and rows 7 to 22, well inside the
        // target, so nothing is clipped and the whole fixture is compared.
        expect_pixels(screen, block_on_fill({5, 7, 0, 0, kImgW, kImgH}), c.file);
        s.free();
    }
}

TEST_F(Surface, SurfaceLoadPrintsNothingAndHandsOverTheImage)
{
    StdoutCapture cap;
    SDL_Surface* img = KOR_SurfaceLoad(png.c_str());
    // One load that works and one that fails share a single capture, so the empty output below
    // covers both outcomes.
    SDL_Surface* none = KOR_SurfaceLoad(dir.file("missing.png").c_str());
    EXPECT_EQ(cap.finish(), "");
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, kImgW);
    EXPECT_EQ(img->h, kImgH);
    kor_test::fill(screen, kFill);
    ZUL_SurfaceDraw(screen, img, 0, 0);
    expect_pixels(screen, block_on_fill({0, 0, 0, 0, kImgW, kImgH}), "whole image at (0, 0)");
    // The surface came back bare, with no record around it, so it is released with SDL's own call.
    SDL_FreeSurface(img);
}

TEST_F(Surface, ImageKeepsItsOwnAlpha)
{
    // Loaded as it is in the file, an RGBA image blends by its own alpha.
    Image img(3, 1);
    // Three alphas side by side: opaque, fully transparent and about half. Over the black fill
    // they should give pure red, untouched black and a blue near 128.
    img.set(0, 0, {255, 0, 0}, 255);
    img.set(1, 0, {0, 255, 0}, 0);
    img.set(2, 0, {0, 0, 255}, 128);
    std::string file = dir.file("alpha.png");
    ASSERT_TRUE(img.save_png_rgba(file));
    KOR_Surface s;
    StdoutCapture cap;
    ASSERT_EQ(s.LoadIMG(file.c_str()), 0);
    s.x = 10;
    s.y = 20;
    kor_test::fill(screen, {0, 0, 0});
    s.draw(screen);
    cap.finish();
    EXPECT_EQ(rgb_at(screen, 10, 20), (RGB{255, 0, 0}));
    EXPECT_EQ(rgb_at(screen, 11, 20), (RGB{0, 0, 0}));
    // The two SDL implementations round a half blend differently.
    RGB half = rgb_at(screen, 12, 20);
    EXPECT_EQ(half.r, 0);
    EXPECT_EQ(half.g, 0);
    // Blue 255 at alpha 128 over black comes to 128; the bounds allow 8 either way for rounding.
    EXPECT_GE(half.b, 120) << half;
    EXPECT_LE(half.b, 136) << half;
    s.free();
}

TEST_F(Surface, WholeImageIsClippedAtEveryEdge)
{
    struct Case {
        int x, y;
        Block want;
    };
    // The cases fit a 320 x 240 target. Each edge is tried with the last position that still shows
    // something and the first that does not: x = -63 leaves image column 63 and x = -64 leaves
    // none, while x = 319 leaves one column and x = 320 none.
    const std::vector<Case> cases = {
        {0, 0, {0, 0, 0, 0, kImgW, kImgH}},
        {-10, -10, {0, 0, 10, 10, kImgW - 10, kImgH - 10}},
        {300, 230, {300, 230, 0, 0, 20, 10}},
        {-63, -15, {0, 0, 63, 15, 1, 1}},
        {100, -15, {100, 0, 0, 15, kImgW, 1}},
        {319, 100, {319, 100, 0, 0, 1, kImgH}},
        {-64, 0, kNothing},
        {0, -16, kNothing},
        {320, 0, kNothing},
        {0, 240, kNothing},
    };
    // Each case runs twice in a row: k / 2 picks the case and an odd k asks for the converted
    // surface. So k = 5 is the third case in display format.
    for (int k = 0; k < 2 * (int)cases.size(); k++) {
        const Case& c = cases[(size_t)k / 2];
        const bool converted = k % 2 == 1;
        std::string where = "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")" +
                            (converted ? ", display format" : "");
        KOR_Surface s = loaded(c.x, c.y, converted);
        kor_test::fill(screen, kFill);
        StdoutCapture cap;
        s.draw(screen);
        std::string out = cap.finish();
        EXPECT_EQ(out, "*KOR_Surface.draw: x=" + std::to_string(c.x) + ", y=" + std::to_string(c.y) + "\n");
        expect_pixels(screen, block_on_fill(c.want), "draw at " + where);

        // The target is filled again, so pixels left by draw() cannot pass for the work of the
        // second call. ZUL_SurfaceDraw gets the same surface and position and must give the same
        // block, but print nothing.
        kor_test::fill(screen, kFill);
        StdoutCapture quiet;
        ZUL_SurfaceDraw(screen, s.surface, c.x, c.y);
        EXPECT_EQ(quiet.finish(), "");
        expect_pixels(screen, block_on_fill(c.want), "ZUL_SurfaceDraw at " + where);
        s.free();
    }
}

TEST_F(Surface, RectangleBlitCopiesTheBlockAskedFor)
{
    // Arguments: target position, size, source position.
    struct Case {
        // The size and source position are what the caller asks for; want is what remains after
        // clipping against both the image and the target.
        int x, y, w, h, x2, y2;
        Block want;
    };
    // Clipping at the target's left or top moves the source corner as well. Asked for at (-5, -3)
    // with source (32, 0), the 16 x 8 block loses 5 columns and 3 rows, so 11 x 5 pixels starting
    // at (37, 3) land at (0, 0).
    const std::vector<Case> cases = {
        {40, 50, 16, 8, 32, 0, {40, 50, 32, 0, 16, 8}},
        {0, 0, 16, 8, 32, 0, {0, 0, 32, 0, 16, 8}},
        // Clipped by the image's right and bottom edges.
        {0, 0, 16, 8, 56, 12, {0, 0, 56, 12, 8, 4}},
        // Clipped by the target.
        {-5, -3, 16, 8, 32, 0, {0, 0, 37, 3, 11, 5}},
        {310, 236, 16, 8, 32, 0, {310, 236, 32, 0, 10, 4}},
        // A source corner left of or above the image moves the block as SDL does.
        {10, 10, 16, 8, -4, -2, {14, 12, 0, 0, 12, 6}},
        // Sizes are clamped to 0..65535, not truncated: 65540 is the whole
        // width here, not 4.
        {10, 10, 65536 + 4, 8, 0, 0, {10, 10, 0, 0, kImgW, 8}},
        {10, 10, 16, INT_MAX, 0, 4, {10, 10, 0, 4, 16, kImgH - 4}},
        {10, 10, 0, 8, 0, 0, kNothing},
        {10, 10, 16, 0, 0, 0, kNothing},
        {10, 10, -1, 8, 0, 0, kNothing},
        {10, 10, 16, -1, 0, 0, kNothing},
        {10, 10, INT_MIN, INT_MIN, 0, 0, kNothing},
        // Source positions beyond 16 bits do not wrap back onto the image.
        {10, 10, 16, 8, 65536 + 32, 0, kNothing},
        {10, 10, 16, 8, 0, -65536, kNothing},
        {10, 10, 16, 8, INT_MIN, INT_MIN, kNothing},
        {10, 10, 16, 8, INT_MAX, INT_MAX, kNothing},
        {10, 10, 16, 8, kImgW, 0, kNothing},
        // Target positions beyond 16 bits stay off the target.
        {65536 + 10, 10, 16, 8, 0, 0, kNothing},
        {10, -65536 + 10, 16, 8, 0, 0, kNothing},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, kNothing},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, kNothing},
    };
    // As loaded (SDL's blit) and in the display's format (the row copy).
    SDL_Surface* img = KOR_SurfaceLoad(png.c_str());
    ASSERT_NE(img, nullptr);
    // A second surface with the same picture, leaving img as it was. The loop compares from with
    // this pointer to label its failures, and both surfaces are freed at the end.
    SDL_Surface* same = SDL_DisplayFormat(img);
    ASSERT_NE(same, nullptr);
    for (SDL_Surface* from : {img, same}) {
        for (const Case& c : cases) {
            std::string args = "x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) + " w=" +
                               std::to_string(c.w) + " h=" + std::to_string(c.h) + " x2=" + std::to_string(c.x2) +
                               " y2=" + std::to_string(c.y2) + (from == same ? ", display format" : "");
            kor_test::fill(screen, kFill);
            StdoutCapture cap;
            ZUL_SurfaceDraw(screen, from, c.x, c.y, c.w, c.h, c.x2, c.y2);
            EXPECT_EQ(cap.finish(), "") << args;
            expect_pixels(screen, block_on_fill(c.want), args);
        }
    }
    SDL_FreeSurface(same);
    SDL_FreeSurface(img);
}

TEST_F(Surface, FarOffPositionsLeaveTheTargetAlone)
{
    // Truncated to 16 bits, 65541 and -65531 would both land at 5.
    struct Case {
        int x, y;
    };
    // 32768 and -32769 are the first values outside a signed 16-bit range; cut to 16 bits they
    // would become -32768 and 32767. The last two cases are the nearest positions at which the
    // image lies wholly off the target.
    const std::vector<Case> cases = {
        {70000, 0}, {-70000, 0}, {0, 70000}, {0, -70000}, {32768, 0}, {0, 32768}, {-32769, 0},
        {65541, 5}, {5, 65541}, {-65531, 5}, {5, -65531}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
        {INT_MAX, 0}, {0, INT_MIN}, {-kImgW, 0}, {0, -kImgH},
    };
    kor_test::fill_pattern(screen);
    // Taken once, before the loop, and the target is not repainted between cases. A stray pixel
    // therefore fails its own case and, unless overwritten, the later ones too; the first failure
    // names the culprit.
    const std::vector<Uint32> before = kor_test::snapshot(screen);
    for (const Case& c : cases) {
        std::string where = "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
        KOR_Surface s = loaded(c.x, c.y);
        StdoutCapture cap;
        // Three ways to the same blit: through the record, the whole surface, and a rectangle as
        // large as the image. Only draw() prints, so the captured text must be a single line.
        s.draw(screen);
        ZUL_SurfaceDraw(screen, s.surface, c.x, c.y);
        ZUL_SurfaceDraw(screen, s.surface, c.x, c.y, kImgW, kImgH, 0, 0);
        std::string out = cap.finish();
        EXPECT_EQ(out, "*KOR_Surface.draw: x=" + std::to_string(c.x) + ", y=" + std::to_string(c.y) + "\n");
        EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "target changed by a draw at " << where;
        s.free();
    }
}

TEST_F(Surface, ColourKeyedImageLeavesKeyPixelsOfTheTarget)
{
    // A checkerboard of the key colour and image colours.
    const RGB key = {255, 0, 255};
    Image img(8, 8);
    // Pixels whose coordinates add up to an even number carry the key, so (0, 0) is a key pixel
    // and (1, 0) is not. The other colours have blue 90 against the key's 255, so none of them is
    // taken for the key.
    auto is_key = [](int x, int y) { return (x + y) % 2 == 0; };
    auto colour = [](int x, int y) { return RGB{20 * x, 20 * y + 10, 90}; };
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) img.set(x, y, is_key(x, y) ? key : colour(x, y));
    std::string file = dir.file("keyed.png");
    ASSERT_TRUE(img.save_png(file));

    // The order matters because the key is a pixel value in the surface's own format. It is either
    // set first and carried through the conversion, or mapped anew against the converted format
    // and set there, that time with RLE.
    enum Prepare { KEY_AS_LOADED, KEY_THEN_CONVERT, CONVERT_THEN_KEY_RLE };
    struct Case {
        const char* name;
        Prepare prepare;
    };
    const std::vector<Case> cases = {
        {"key on the image as loaded", KEY_AS_LOADED},
        {"key, then display format", KEY_THEN_CONVERT},
        {"display format, then key with RLE", CONVERT_THEN_KEY_RLE},
    };
    for (const Case& c : cases) {
        KOR_Surface s;
        s.surface = KOR_SurfaceLoad(file.c_str());
        ASSERT_NE(s.surface, nullptr);
        if (c.prepare != CONVERT_THEN_KEY_RLE)
            SDL_SetColorKey(s.surface, SDL_SRCCOLORKEY, SDL_MapRGB(s.surface->format, 255, 0, 255));
        if (c.prepare != KEY_AS_LOADED) {
            // SDL_DisplayFormat returns a new surface, so the old one is freed before the record
            // takes over the converted one. Skipping that step would leak the loaded image.
            SDL_Surface* converted = SDL_DisplayFormat(s.surface);
            ASSERT_NE(converted, nullptr);
            SDL_FreeSurface(s.surface);
            s.surface = converted;
        }
        if (c.prepare == CONVERT_THEN_KEY_RLE)
            SDL_SetColorKey(s.surface, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(s.surface->format, 255, 0, 255));
        s.x = 20;
        s.y = 30;

        kor_test::fill_pattern(screen);
        const std::vector<RGB> before = colours(screen);
        // Expected colour for each of the three blits below. Pixel (21, 30) is image pixel (1, 0),
        // not a key, so {20, 10, 90} is wanted; (20, 30) is image pixel (0, 0), a key, so the old
        // target colour must remain.
        auto want = [&](int x, int y) {
            int ix = x - 20, iy = y - 30;
            if (ix >= 0 && ix < 8 && iy >= 0 && iy < 8 && !is_key(ix, iy)) return colour(ix, iy);
            return before[(size_t)y * screen->w + x];
        };
        StdoutCapture cap;
        s.draw(screen);
        cap.finish();
        expect_pixels(screen, want, std::string(c.name) + ", draw");

        // Painting the pattern again wipes out the previous blit. The expectation still reads the
        // colours saved in before, so fill_pattern has to paint the same picture each time.
        kor_test::fill_pattern(screen);
        ZUL_SurfaceDraw(screen, s.surface, 20, 30);
        expect_pixels(screen, want, std::string(c.name) + ", whole blit");

        kor_test::fill_pattern(screen);
        ZUL_SurfaceDraw(screen, s.surface, 20, 30, 8, 8, 0, 0);
        expect_pixels(screen, want, std::string(c.name) + ", rectangle blit");
        s.free();
    }
}

TEST_F(Surface, EmptyRecordsAndNullSurfacesDrawNothing)
{
    kor_test::fill_pattern(screen);
    const std::vector<Uint32> before = kor_test::snapshot(screen);

    KOR_Surface empty;
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
    EXPECT_EQ(empty.surface, nullptr);
    KOR_Surface failed;
    // Both records are loaded before the capture starts and after the reset in SetUp. The release
    // count checked below therefore also requires that loading them released no counted surface.
    KOR_Surface freed = loaded(3, 4);
    KOR_Surface on_null = loaded(1, 2);
    SDL_Surface* img = on_null.surface;
    StdoutCapture cap;
    empty.draw(screen);
    empty.free();
    failed.LoadIMG(dir.file("missing.png").c_str());
    failed.draw(screen);
    freed.free();
    // The second free() finds the surface pointer already cleared and must not release anything
    // again; the count of 1 below depends on it.
    freed.free();
    freed.draw(screen);
    on_null.draw(NULL);
    ZUL_SurfaceDraw(NULL, img, 0, 0);
    ZUL_SurfaceDraw(NULL, img, 0, 0, 16, 8, 0, 0);
    ZUL_SurfaceDraw(screen, NULL, 0, 0);
    ZUL_SurfaceDraw(screen, NULL, 0, 0, 16, 8, 0, 0);
    ZUL_SurfaceDraw(NULL, NULL, 0, 0);
    ZUL_SurfaceDraw(NULL, NULL, 0, 0, 16, 8, 0, 0);
    std::string out = cap.finish();
    // draw() prints its line even when there is no surface or no target, and free() leaves the
    // position alone, which is why the freed record still reports x=3, y=4. The ZUL_SurfaceDraw
    // calls add no lines.
    EXPECT_EQ(kor_test::lines(out), (std::vector<std::string>{
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + dir.file("missing.png") + "'",
        "*KOR_Surface.LoadIMG: Reason: No such file or directory",
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Surface.draw: x=3, y=4",
        "*KOR_Surface.draw: x=1, y=2",
    }));
    EXPECT_EQ(freed.surface, nullptr);
    EXPECT_EQ(seams::state().surfaces_freed, 1) << "one image was released, once";
    EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "target changed";
    // Freed only after the count was checked, since releasing this image adds to it.
    on_null.free();
}

TEST_F(Surface, SecondLoadReleasesTheImageItReplaces)
{
    Image other(4, 4, {250, 250, 0});
    std::string yellow = dir.file("yellow.bmp");
    ASSERT_TRUE(other.save_bmp(yellow));
    seams::reset();  // writing the BMP made and released a surface
    KOR_Surface s;
    StdoutCapture cap;
    EXPECT_EQ(s.LoadIMG(png.c_str()), 0);
    EXPECT_EQ(s.LoadIMG(yellow.c_str()), 0);
    // Loading the yellow image into the same record releases the fixture image, with no free()
    // call from the test.
    EXPECT_EQ(seams::state().surfaces_freed, 1);
    kor_test::fill(screen, kFill);
    s.draw(screen);
    // A load that fails lets go of the old image too: the count rises to 2 and the record is left
    // empty instead of keeping the yellow picture.
    EXPECT_EQ(s.LoadIMG(dir.file("missing.png").c_str()), 1);
    std::string out = cap.finish();
    EXPECT_EQ(seams::state().surfaces_freed, 2);
    EXPECT_EQ(s.surface, nullptr);
    EXPECT_EQ(kor_test::lines(out), (std::vector<std::string>{
        "*KOR_Surface.LoadIMG: Loaded image file: '" + png + "'",
        "*KOR_Surface.LoadIMG: Loaded image file: '" + yellow + "'",
        "*KOR_Surface.draw: x=0, y=0",
        "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + dir.file("missing.png") + "'",
        "*KOR_Surface.LoadIMG: Reason: No such file or directory",
    }));
    // The target still shows the draw made before the failed load. The yellow image is only 4 x 4,
    // so any part of the 64 x 16 fixture drawn by mistake would stick out beyond it.
    expect_pixels(screen, [](int x, int y) { return x < 4 && y < 4 ? RGB{250, 250, 0} : kFill; },
                  "the second image");
}

TEST_F(Surface, PngSuiteImagesDrawTheSameInterlacedOrNot)
{
    // Grey, truecolour, palette and RGBA images, each drawn from its plain
    // and its interlaced file onto the same fill.
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"basn0g08.png", "ibasn0g08.png"}, {"basn0g16.png", "ibasn0g16.png"},
        {"basn2c08.png", "ibasn2c08.png"}, {"basn3p08.png", "ibasn3p08.png"},
        {"basn6a08.png", "ibasn6a08.png"}, {"ftbbn3p08.png", "iftbbn3p08.png"},
    };
    for (const auto& p : pairs) {
        std::vector<std::vector<RGB>> drawn;
        for (const char* name : {p.first, p.second}) {
            std::string file = data_path(std::string("pngsuite/") + name);
            KOR_Surface s;
            StdoutCapture cap;
            int status = s.LoadIMG(file.c_str());
            std::string out = cap.finish();
            ASSERT_EQ(status, 0) << file;
            EXPECT_EQ(out, "*KOR_Surface.LoadIMG: Loaded image file: '" + file + "'\n");
            EXPECT_EQ(s.surface->w, 32) << name;
            EXPECT_EQ(s.surface->h, 32) << name;
            kor_test::fill(screen, kFill);
            ZUL_SurfaceDraw(screen, s.surface, 40, 40);
            std::vector<RGB> block;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) block.push_back(rgb_at(screen, 40 + x, 40 + y));
            drawn.push_back(block);
            // Nothing outside the image's place was touched.
            expect_pixels(screen, [&](int x, int y) {
                // Inside the image's place the target is compared with itself, which cannot fail,
                // so this call checks only the surroundings. The block itself is compared between
                // the two files further down.
                return (x >= 40 && x < 72 && y >= 40 && y < 72) ? rgb_at(screen, x, y) : kFill;
            }, name);
            s.free();
        }
        // A plain comparison in EXPECT_TRUE keeps a mismatch from printing two lists of 1024
        // colours each.
        EXPECT_TRUE(drawn[0] == drawn[1]) << p.first << " and " << p.second << " draw differently";
        // Two files that both drew nothing would also compare equal, so at least one pixel must
        // differ from the fill.
        int painted = 0;
        for (const RGB& c : drawn[0]) painted += (c != kFill);
        EXPECT_GT(painted, 0) << p.first << " drew nothing";
    }
}

TEST_F(Surface, PngSuiteTransparencyIsHonoured)
{
    // Drawn onto two different fills: transparent pixels show the fill,
    // opaque ones look the same on both.
    struct Case {
        const char* name;
        bool has_transparent_pixels;
    };
    const std::vector<Case> cases = {
        {"ftbbn3p08.png", true},   // palette with transparent entries
        {"ftbrn2c08.png", true},   // truecolour with a transparent colour
        {"basn6a08.png", true},    // RGBA
        {"basn4a08.png", true},    // grey with alpha
        {"ftp0n2c08.png", false},  // truecolour, every pixel opaque
        {"basn2c08.png", false},
        {"basn0g01.png", false},   // 1-bit grey
        {"basn3p01.png", false},   // 1-bit palette
    };
    for (const Case& c : cases) {
        std::string file = data_path(std::string("pngsuite/") + c.name);
        SDL_Surface* img = KOR_SurfaceLoad(file.c_str());
        ASSERT_NE(img, nullptr) << file;
        std::vector<RGB> on[2];
        const RGB fills[2] = {{0, 0, 0}, {255, 255, 255}};
        for (int i = 0; i < 2; i++) {
            kor_test::fill(screen, fills[i]);
            ZUL_SurfaceDraw(screen, img, 0, 0);
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) on[i].push_back(rgb_at(screen, x, y));
        }
        int shows_fill = 0, opaque = 0;
        for (size_t i = 0; i < on[0].size(); i++) {
            // A pixel shows the fill if it is black on black and white on white, and is opaque if
            // it looks the same on both. An opaque black pixel matches the first fill but not the
            // second, so it counts only as opaque; a half-transparent grey counts as neither.
            if (on[0][i] == fills[0] && on[1][i] == fills[1]) shows_fill++;
            if (on[0][i] == on[1][i]) opaque++;
        }
        if (c.has_transparent_pixels) {
            EXPECT_GT(shows_fill, 0) << c.name;
            EXPECT_LT(shows_fill, 32 * 32) << c.name << " drew nothing";
        } else {
            EXPECT_EQ(opaque, 32 * 32) << c.name;
        }
        SDL_FreeSurface(img);
    }
}

TEST_F(Surface, MalformedPngsLoadOrFailCleanly)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(data_path("png-crashers")))
        if (e.path().extension() == ".png") files.push_back(e.path().string());
    // Without this check an empty folder would let the loop run zero times and the test pass
    // without trying anything.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        KOR_Surface s;
        s.x = 2;
        s.y = 3;
        StdoutCapture cap;
        int status = s.LoadIMG(file.c_str());
        kor_test::fill(screen, kFill);
        // Drawn whether or not the load worked. After a failure the line is still printed, but the
        // target must keep its fill.
        s.draw(screen);
        std::string out = cap.finish();
        SDL_Surface* quiet = KOR_SurfaceLoad(file.c_str());
        if (status == 0) {
            ASSERT_NE(s.surface, nullptr) << file;
            EXPECT_GT(s.surface->w, 0) << file;
            EXPECT_GT(s.surface->h, 0) << file;
            EXPECT_NE(quiet, nullptr) << file;
            EXPECT_EQ(out, "*KOR_Surface.LoadIMG: Loaded image file: '" + file + "'\n*KOR_Surface.draw: x=2, y=3\n");
        } else {
            EXPECT_EQ(status, 1) << file;
            EXPECT_EQ(s.surface, nullptr) << file;
            EXPECT_EQ(quiet, nullptr) << file;
            // By now the quiet load has tried the same file as well, so KOR_SurfaceLoadError() is
            // read after both attempts. The text matches only if the two loads give the same
            // reason.
            EXPECT_EQ(out, "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + file + "'\n*KOR_Surface.LoadIMG: Reason: " +
                               KOR_SurfaceLoadError() + "\n*KOR_Surface.draw: x=2, y=3\n");
            expect_pixels(screen, block_on_fill(kNothing), file);
        }
        // SDL_FreeSurface ignores a null pointer, so the failed case needs no branch of its own.
        SDL_FreeSurface(quiet);
        s.free();
    }
}

TEST_F(Surface, ImageFilesCutShortLoadOrFailCleanly)
{
    // Every length of the fixture PNG and BMP short of the whole file. A PNG
    // that lost its end chunk is refused; SDL may load a short BMP with
    // what it read, or refuse it.
    std::string bmp = dir.file("known.bmp");
    ASSERT_TRUE(fixture_image().save_bmp(bmp));
    for (const std::string& whole : {png, bmp}) {
        const std::string bytes = kor_test::read_file(whole);
        ASSERT_GT(bytes.size(), 100u) << whole;
        const bool is_png = whole == png;
        const std::string cut = dir.file(is_png ? "cut.png" : "cut.bmp");
        // Starts with an empty file and stops one byte short of the whole. The same name is
        // rewritten each round, so the expected path stays fixed while the content grows.
        for (size_t n = 0; n < bytes.size(); n++) {
            dir.write(is_png ? "cut.png" : "cut.bmp", bytes.substr(0, n));
            KOR_Surface s;
            StdoutCapture cap;
            int status = s.LoadIMG(cut.c_str());
            std::string out = cap.finish();
            SDL_Surface* quiet = KOR_SurfaceLoad(cut.c_str());
            std::string at = whole + " cut to " + std::to_string(n) + " bytes";
            if (is_png) {
                ASSERT_EQ(status, 1) << at;
                EXPECT_EQ(out, "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + cut + "'\n*KOR_Surface.LoadIMG: Reason: " +
                                   KOR_SurfaceLoadError() + "\n") << at;
            } else if (status == 0) {
                EXPECT_EQ(out, "*KOR_Surface.LoadIMG: Loaded image file: '" + cut + "'\n") << at;
                // How much of a short BMP survives is left open, so no pixels are compared; the
                // draw only has to get through with whatever surface was returned.
                ZUL_SurfaceDraw(screen, s.surface, 0, 0);
            } else {
                EXPECT_EQ(status, 1) << at;
                EXPECT_EQ(out, "*KOR_Surface.LoadIMG: ERROR Loading image file: '" + cut + "'\n*KOR_Surface.LoadIMG: Reason: " +
                                   KOR_SurfaceLoadError() + "\n") << at;
            }
            // Whichever way a short file goes, the record and the bare loader must agree on
            // whether there is an image.
            EXPECT_EQ(quiet == NULL, s.surface == NULL) << at;
            SDL_FreeSurface(quiet);
            s.free();
        }
    }
    // Bytes after the end chunk do not matter.
    dir.write("tail.png", kor_test::read_file(png) + "trailing bytes");
    KOR_Surface s;
    StdoutCapture cap;
    EXPECT_EQ(s.LoadIMG(dir.file("tail.png").c_str()), 0);
    kor_test::fill(screen, kFill);
    s.draw(screen);
    cap.finish();
    expect_pixels(screen, block_on_fill({0, 0, 0, 0, kImgW, kImgH}), "PNG with trailing bytes");
    s.free();
}

// ---------------------------------------------------------------------------
// Blocks copied out of an image (KOR_SurfaceCopy)
// ---------------------------------------------------------------------------

using namespace kor_test::blocks;

TEST(SurfaceCopy, ABlockKeepsFormatPaletteKeyAndAlpha)
{
    // These tests do not use the Surface fixture, so each has to open the display and create its
    // directory itself.
    ASSERT_NE(kor_test::open_display(), nullptr);
    TempDir d;
    SDL_Surface* rgba = load_png(d, fixture(100), true);
    SDL_Surface* palette = IMG_Load(data_path("pngsuite/ftbbn3p08.png").c_str());
    ASSERT_NE(rgba, nullptr);
    ASSERT_NE(palette, nullptr);

    SDL_Surface* block = KOR_SurfaceCopy(rgba, 1, 1, 3, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->w, 3);
    EXPECT_EQ(block->h, 2);
    EXPECT_EQ(block->format->Amask, rgba->format->Amask);
    EXPECT_EQ(block->flags & SDL_SRCALPHA, rgba->flags & SDL_SRCALPHA);
    EXPECT_EQ(KOR_SurfaceHasAlpha(block), 1) << "the pixel at (1, 1) is the block's (0, 0)";
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(kor_test::pixel_at(block, x, y), kor_test::pixel_at(rgba, 1 + x, 1 + y));
    // Columns 2 to 8 of all five rows, which leaves out the pixel at (1, 1) that gave the first
    // block its alpha. The answer must come from the block's own pixels, not from the alpha
    // channel it shares with its source.
    SDL_Surface* opaque_block = KOR_SurfaceCopy(rgba, 2, 0, 7, 5);
    ASSERT_NE(opaque_block, nullptr);
    EXPECT_EQ(KOR_SurfaceHasAlpha(opaque_block), 0);
    SDL_FreeSurface(opaque_block);
    SDL_FreeSurface(block);

    // The 2 x 1 block in the bottom right corner of a 32 x 32 image: 30 + 2 and 31 + 1 both reach
    // 32 exactly, so the limit itself must be accepted.
    block = KOR_SurfaceCopy(palette, 30, 31, 2, 1);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->format->palette, nullptr);
    EXPECT_NE(block->flags & SDL_SRCCOLORKEY, 0u);
    EXPECT_EQ(block->format->colorkey, palette->format->colorkey);
    EXPECT_EQ(rgb_at(block, 0, 0), rgb_at(palette, 30, 31));
    EXPECT_EQ(rgb_at(block, 1, 0), rgb_at(palette, 31, 31));
    SDL_FreeSurface(block);

    struct Bad {
        int x, y, w, h;
    };
    // Negative corners, empty sizes, and blocks one pixel too far: 8 + 2 is 10 in a width of 9,
    // and 4 + 2 is 6 in a height of 5. In the last two, x + w does not fit an int, so a wrapped
    // sum must not let them through.
    for (const Bad& b : {Bad{-1, 0, 2, 2}, Bad{0, -1, 2, 2}, Bad{0, 0, 0, 1}, Bad{0, 0, 1, 0}, Bad{8, 0, 2, 1},
                         Bad{0, 4, 1, 2}, Bad{2147483647, 0, 1, 1}, Bad{1, 0, 2147483647, 1}}) {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.w) + "," +
                     std::to_string(b.h));
        EXPECT_EQ(KOR_SurfaceCopy(rgba, b.x, b.y, b.w, b.h), nullptr);
        EXPECT_THAT(std::string(SDL_GetError()), HasSubstr("outside the 9x5 image")) << SDL_GetError();
    }
    EXPECT_EQ(KOR_SurfaceCopy(nullptr, 0, 0, 1, 1), nullptr);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(palette);
}

// ---------------------------------------------------------------------------
// An image with alpha marked to be blended exactly (KOR_BlendExactly)
// ---------------------------------------------------------------------------

TEST(SurfaceBlendExactly, AMarkedImageAsLoadedIsDrawnWithTheExactBlend)
{
    SDL_Surface* screen = kor_test::open_display(32, 8, 32);
    ASSERT_NE(screen, nullptr);
    TempDir d;
    Image img(16, 1);
    // Steps of 17 spread 16 pixels over the full range, from alpha 0 at x = 0 to 255 at x = 15.
    for (int x = 0; x < 16; x++) img.set(x, 0, {250, 120, 10}, x * 17);
    ASSERT_TRUE(img.save_png_rgba(d.file("a.png")));
    SDL_Surface* loaded = IMG_Load(d.file("a.png").c_str());
    ASSERT_NE(loaded, nullptr);
    KOR_BlendExactly(loaded);
    KOR_BlendExactly(NULL);  // ignored
    kor_test::fill(screen, {100, 100, 100});
    ZUL_SurfaceDraw(screen, loaded, 0, 0);
    for (int x = 0; x < 16; x++) {
        const int a = x * 17;
        // Blend over the grey 100 in whole numbers; adding 127 before dividing by 255 rounds to
        // the nearest value. At x = 8 alpha is 136, and red is (25500 + 150 * 136 + 127) / 255 =
        // 180, green 111 and blue 52. Alpha 0 gives back 100 and alpha 255 the image's own colour.
        const RGB want = {(100 * 255 + (250 - 100) * a + 127) / 255, (100 * 255 + (120 - 100) * a + 127) / 255,
                          (100 * 255 + (10 - 100) * a + 127) / 255};
        EXPECT_EQ(rgb_at(screen, x, 0), want) << "alpha " << a;
    }
    SDL_FreeSurface(loaded);
}
