// Frame sets from the art artists deliver: frames with an alpha channel,
// drawn blended, and frames cut from sprite sheets by regions, at 32 and 16
// bits per pixel.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "video/video_basic.h"

using namespace kor_test::sprites;
using kor_test::near;
using kor_test::shown;
using kor_test::fill;
using kor_test::lines;
using kor_test::pixel_at;
using kor_test::rgb_at;

namespace {

const int kDepths[] = {32, 16};

// Half-transparent pixels may differ by this much from the exact blend: the
// two SDL implementations round differently, and 16-bit displays hold 5 or 6
// bits a channel.
int blend_tolerance(SDL_Surface* screen) { return screen->format->BitsPerPixel == 16 ? 12 : 3; }

RGB blend(RGB src, int alpha, RGB dst)
{
    auto mix = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b)};
}

// ---------------------------------------------------------------------------
// Alpha frames
// ---------------------------------------------------------------------------

// A 4 x 3 RGBA frame: column 0 fully transparent, 1 half, 2 a quarter, 3
// opaque. Its opaque and transparent pixels have the info line's key colour
// (magenta) in places, which must not make them transparent or visible.
struct AlphaPixel {
    RGB c;
    int alpha;
};
const int kAlphaW = 4, kAlphaH = 3;
AlphaPixel alpha_pixel(int x, int y)
{
    const int alphas[kAlphaW] = {0, 128, 64, 255};
    RGB c = (y == 1) ? kMagenta : RGB{230, 240, 200 - 40 * x};
    return {c, alphas[x]};
}

void write_alpha_frame(const TempDir& d, const std::string& name)
{
    Image img(kAlphaW, kAlphaH);
    for (int y = 0; y < kAlphaH; y++)
        for (int x = 0; x < kAlphaW; x++) img.set(x, y, alpha_pixel(x, y).c, alpha_pixel(x, y).alpha);
    ASSERT_TRUE(img.save_png_rgba(d.file(name)));
}

class SpriteBaseArt : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(320, 240, GetParam());
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->format->BitsPerPixel, GetParam());
    }
    void TearDown() override { seams::reset(); }
    SDL_Surface* screen = nullptr;
};

// Expects the frame drawn at (x0, y0) over what `before` held: transparent
// pixels leave the target, opaque ones are the frame's, half ones blend.
void expect_alpha_frame(SDL_Surface* screen, const std::vector<Uint32>& before, int x0, int y0)
{
    for (int y = 0; y < kAlphaH; y++) {
        for (int x = 0; x < kAlphaW; x++) {
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            AlphaPixel p = alpha_pixel(x, y);
            Uint32 under = before[(size_t)(y0 + y) * screen->w + (x0 + x)];
            Uint8 r, g, b;
            SDL_GetRGB(under, screen->format, &r, &g, &b);
            RGB ground = {r, g, b};
            RGB got = rgb_at(screen, x0 + x, y0 + y);
            if (p.alpha == 0) {
                EXPECT_EQ(pixel_at(screen, x0 + x, y0 + y), under);
            } else if (p.alpha == 255) {
                EXPECT_EQ(got, shown(screen, p.c));
            } else {
                RGB want = blend(p.c, p.alpha, ground);
                EXPECT_TRUE(near(got, want, blend_tolerance(screen)))
                    << "got " << got << ", blend of " << p.c << " at " << p.alpha << " over " << ground << " is "
                    << want;
            }
        }
    }
}

// One set mixes an alpha frame, a keyed frame and a frame whose alpha
// channel is opaque everywhere (as paint programs save keyed art), which
// goes as any keyed frame. Each is drawn by a sprite over a patterned
// target and put back with clearBG. The background buffer is in the
// target's format whichever frame is frame 0, so the target comes back bit
// for bit.
TEST_P(SpriteBaseArt, AlphaFramesDrawBlendedAndRestore)
{
    TempDir d;
    write_alpha_frame(d, "alpha.png");
    Image keyed(kAlphaW, kAlphaH, kMagenta);
    keyed.set(1, 1, {10, 20, 30});
    ASSERT_TRUE(keyed.save_png(d.file("keyed.png")));
    ASSERT_TRUE(keyed.save_png_rgba(d.file("opaque.png")));  // alpha 255 everywhere
    struct Order {
        const char* info;
        const char* names[3];
    };
    const Order orders[] = {
        {"FILES: 3\nkeyed.png 100 255 0 255\nalpha.png\nopaque.png\n", {"keyed.png", "alpha.png", "opaque.png"}},
        {"FILES: 3\nalpha.png 100 255 0 255\nkeyed.png\nopaque.png\n", {"alpha.png", "keyed.png", "opaque.png"}},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.info);
        d.write("info", o.info);
        KOR_SpriteBase set;
        Loaded r = load(set, d.path());
        ASSERT_EQ(r.rc, 0);
        std::vector<std::string> want = {load_line(3)};
        for (int i = 0; i < 3; i++) want.push_back("\tframe " + std::to_string(i) + ": " + d.path() + "/" + o.names[i]);
        want.push_back(loaded_line(3));
        EXPECT_EQ(lines(r.out), want);
        ASSERT_EQ(set.mNumframes, 3);
        EXPECT_EQ(set.mW, kAlphaW);
        EXPECT_EQ(set.mH, kAlphaH);

        KOR_Sprite sprite;
        sprite.init(&set, screen);
        sprite.stopAnim();
        for (int frame = 0; frame < 3; frame++) {
            SCOPED_TRACE(std::string("frame ") + std::to_string(frame) + ", " + o.names[frame]);
            bool alpha = std::string(o.names[frame]) == "alpha.png";
            SDL_Surface* image = set.mAnim[frame].image;
            if (alpha) {
                EXPECT_NE(image->format->Amask, 0u) << "the alpha frame keeps its alpha";
                EXPECT_EQ(image->flags & SDL_SRCCOLORKEY, 0u) << "the info line's key does not apply";
            } else {
                EXPECT_EQ(image->format->BitsPerPixel, screen->format->BitsPerPixel);
                EXPECT_EQ(image->format->Amask, 0u);
                EXPECT_NE(image->flags & SDL_SRCCOLORKEY, 0u);
            }
            kor_test::fill_pattern(screen);
            std::vector<Uint32> before = kor_test::snapshot(screen);
            const int x0 = 40 + frame, y0 = 30;
            sprite.setFrame(frame);
            sprite.set(x0, y0);
            sprite.updateBG();
            sprite.draw();
            if (alpha) {
                expect_alpha_frame(screen, before, x0, y0);
            } else {
                for (int y = 0; y < kAlphaH; y++)
                    for (int x = 0; x < kAlphaW; x++) {
                        if (x == 1 && y == 1) EXPECT_EQ(rgb_at(screen, x0 + x, y0 + y), shown(screen, {10, 20, 30}));
                        else EXPECT_EQ(pixel_at(screen, x0 + x, y0 + y), before[(size_t)(y0 + y) * screen->w + x0 + x]);
                    }
            }
            sprite.clearBG();
            EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "clearBG left marks";
        }
        sprite.free();
        set.free();
    }
}

// An alpha frame whose conversion fails fails the load as any frame does.
TEST_P(SpriteBaseArt, AlphaConversionFailureFailsTheLoad)
{
    TempDir d;
    write_alpha_frame(d, "alpha.png");
    solid_png(d, "plain.png", 3, 3, kBlack);
    d.write("info", "FILES: 2\nplain.png 10 -1 0 0\nalpha.png\n");
    seams::state().create_surface_fail_at = 2;  // the first makes the plain frame
    KOR_SpriteBase set;
    Loaded r = load(set, d.path());
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(lines(r.out).back(), "\tframe 1: ERROR converting frame '" + d.path() +
                                       "/alpha.png' to the display format: test seam: SDL_CreateRGBSurface fails");
    EXPECT_EQ(set.mNumframes, 1);
    set.free();
}

// ---------------------------------------------------------------------------
// Sprite sheets
// ---------------------------------------------------------------------------

// The 48 x 20 sheet: every pixel its own colour (none magenta), except one
// magenta pixel at (14, 3) for the key, so a frame's pixels say which
// rectangle of the sheet it holds.
const int kSheetW = 48, kSheetH = 20;
RGB sheet_rgb(int x, int y)
{
    if (x == 14 && y == 3) return kMagenta;
    return {5 * x, 10 * y + 5, 77};
}

void write_sheet(const TempDir& d, const std::string& name)
{
    Image img(kSheetW, kSheetH);
    for (int y = 0; y < kSheetH; y++)
        for (int x = 0; x < kSheetW; x++) img.set(x, y, sheet_rgb(x, y));
    ASSERT_TRUE(img.save_png(d.file(name)));
}

// What a frame of a case holds: a rectangle of the sheet, or of the 3 x 2
// image "b@2x.png" (solid kSmallColour, its last column magenta) when x is
// kSmallImage or less: kSmallImage - n is that image from its column n on.
struct Cell {
    int x, y, w, h;
    int pause;
    bool magenta_key;
};
const int kSmallImage = -1;
const RGB kSmallColour = {90, 91, 92};

struct SheetCase {
    const char* what;
    std::string info;
    int rc;
    std::vector<std::string> out;  // "$D" stands for the directory
    std::vector<Cell> frames;
    int decodes;
};

std::string frame_line_for(int n, const std::string& name) { return "\tframe " + std::to_string(n) + ": $D/" + name; }

const std::vector<SheetCase> kSheetCases = {
    {"five cells of a row, fields inherited, one decode",
     "FILES: 5\ns.png@0,0,12,10 100 255 0 255\ns.png@12,0,12,10\ns.png@24,0,12,10 60\n"
     "s.png@36,0,12,10 60 -1 0 0\ns.png@0,10,12,10\n",
     0,
     {load_line(5), frame_line_for(0, "s.png@0,0,12,10"), frame_line_for(1, "s.png@12,0,12,10"),
      frame_line_for(2, "s.png@24,0,12,10"), frame_line_for(3, "s.png@36,0,12,10"),
      frame_line_for(4, "s.png@0,10,12,10"), loaded_line(5)},
     {{0, 0, 12, 10, 100, true}, {12, 0, 12, 10, 100, true}, {24, 0, 12, 10, 60, true},
      {36, 0, 12, 10, 60, false}, {0, 10, 12, 10, 60, false}},
     1},
    {"regions at the edges, of one pixel and of the whole sheet",
     "FILES: 5\ns.png@36,10,12,10 5 -1 0 0\ns.png@47,19,1,1\ns.png@0,19,48,1\ns.png@47,0,1,20\n"
     "s.png@0,0,48,20\n",
     0,
     {load_line(5), frame_line_for(0, "s.png@36,10,12,10"), frame_line_for(1, "s.png@47,19,1,1"),
      frame_line_for(2, "s.png@0,19,48,1"), frame_line_for(3, "s.png@47,0,1,20"),
      frame_line_for(4, "s.png@0,0,48,20"), loaded_line(5)},
     {{36, 10, 12, 10, 5, false}, {47, 19, 1, 1, 5, false}, {0, 19, 48, 1, 5, false},
      {47, 0, 1, 20, 5, false}, {0, 0, 48, 20, 5, false}},
     1},
    {"overlapping regions, and the whole sheet named plainly among them",
     "FILES: 3\ns.png@0,0,20,10 7 -1 0 0\ns.png\ns.png@10,5,20,10\n",
     0,
     {load_line(3), frame_line_for(0, "s.png@0,0,20,10"), frame_line_for(1, "s.png"),
      frame_line_for(2, "s.png@10,5,20,10"), loaded_line(3)},
     {{0, 0, 20, 10, 7, false}, {0, 0, 48, 20, 7, false}, {10, 5, 20, 10, 7, false}},
     1},
    {"a plain name used by many lines is decoded once",
     "FILES: 3\ns.png 7 255 0 255\ns.png 8\ns.png 9 -1 0 0\n",
     0,
     {load_line(3), frame_line_for(0, "s.png"), frame_line_for(1, "s.png"), frame_line_for(2, "s.png"),
      loaded_line(3)},
     {{0, 0, 48, 20, 7, true}, {0, 0, 48, 20, 8, true}, {0, 0, 48, 20, 9, false}},
     1},
    {"'@' in plain file names, and a region of such a file",
     "FILES: 3\nb@2x.png 4 -1 0 0\nb.png@\nb@2x.png@1,0,2,2\n",
     0,
     {load_line(3), frame_line_for(0, "b@2x.png"), frame_line_for(1, "b.png@"),
      frame_line_for(2, "b@2x.png@1,0,2,2"), loaded_line(3)},
     {{kSmallImage, 0, 3, 2, 4, false}, {kSmallImage, 0, 3, 2, 4, false}, {kSmallImage - 1, 0, 2, 2, 4, false}},
     2},
    {"malformed region: frames before stay",
     "FILES: 3\ns.png@0,0,4,4 1 -1 0 0\ns.png@1,2,3\ns.png@0,0,4,4\n",
     -1,
     {load_line(3), frame_line_for(0, "s.png@0,0,4,4"),
      "\tframe 1: ERROR bad region in '$D/s.png@1,2,3': not four numbers x,y,w,h"},
     {{0, 0, 4, 4, 1, false}},
     1},
    {"negative x",
     "FILES: 1\ns.png@-1,0,4,4\n", -1,
     {load_line(1), "\tframe 0: ERROR bad region in '$D/s.png@-1,0,4,4': x and y must be 0 or more"}, {}, 0},
    {"zero width",
     "FILES: 1\ns.png@0,0,0,4\n", -1,
     {load_line(1), "\tframe 0: ERROR bad region in '$D/s.png@0,0,0,4': w and h must be 1 or more"}, {}, 0},
    {"a sign",
     "FILES: 1\ns.png@+0,0,1,4\n", -1,
     {load_line(1),
      "\tframe 0: ERROR bad region in '$D/s.png@+0,0,1,4': numbers must be plain digits, without a sign"},
     {}, 0},
    {"region past the right edge",
     "FILES: 2\ns.png@0,0,4,4 1 -1 0 0\ns.png@40,0,9,4\n", -1,
     {load_line(2), frame_line_for(0, "s.png@0,0,4,4"),
      "\tframe 1: ERROR region of '$D/s.png@40,0,9,4' lies outside the 48x20 image"},
     {{0, 0, 4, 4, 1, false}}, 1},
    {"region past the bottom edge",
     "FILES: 1\ns.png@0,20,1,1\n", -1,
     {load_line(1), "\tframe 0: ERROR region of '$D/s.png@0,20,1,1' lies outside the 48x20 image"}, {}, 1},
    {"region beyond int's range",
     "FILES: 1\ns.png@0,0,99999999999,1\n", -1,
     {load_line(1), "\tframe 0: ERROR region of '$D/s.png@0,0,99999999999,1' lies outside the 48x20 image"},
     {}, 1},
    {"region of a missing file",
     "FILES: 2\ns.png@0,0,4,4 1 -1 0 0\nmissing.png@0,0,1,1\n", -1,
     {load_line(2), frame_line_for(0, "s.png@0,0,4,4"), "\tframe 1: ERROR loading frame '$D/missing.png@0,0,1,1'",
      "\tframe 1: Reason: No such file or directory"},
     {{0, 0, 4, 4, 1, false}}, 1},
    {"region of a file that is no image",
     "FILES: 1\ninfo@0,0,1,1\n", -1,
     {load_line(1), "\tframe 0: ERROR loading frame '$D/info@0,0,1,1'",
      "\tframe 0: Reason: '$D/info' is not a PNG, BMP, GIF or JPEG image"},
     {}, 0},
    {"region of the directory",
     "FILES: 1\n@0,0,1,1\n", -1,
     {load_line(1), "\tframe 0: ERROR loading frame '$D/@0,0,1,1'", "\tframe 0: Reason: $D/ is not a regular file"}, {}, 0},
};

// Draws frame i alone over a plain ground and checks that it holds its
// rectangle of the sheet (or the small image), keyed where it should be.
void expect_cell(SDL_Surface* screen, const KOR_SpriteBase& set, int i, const Cell& want)
{
    SCOPED_TRACE("frame " + std::to_string(i));
    SDL_Surface* image = set.mAnim[i].image;
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->w, want.w);
    ASSERT_EQ(image->h, want.h);
    EXPECT_EQ(set.mAnim[i].pause, want.pause);
    const RGB ground = {1, 2, 3};
    fill(screen, ground);
    ZUL_SurfaceDraw(screen, image, 0, 0);
    for (int y = 0; y < want.h; y++) {
        for (int x = 0; x < want.w; x++) {
            const bool small = want.x <= kSmallImage;
            RGB src = small ? kSmallColour : sheet_rgb(want.x + x, want.y + y);
            if (small && x + (kSmallImage - want.x) == 2) src = kMagenta;  // the small image's last column
            RGB exp = shown(screen, (want.magenta_key && src == kMagenta) ? ground : src);
            ASSERT_EQ(rgb_at(screen, x, y), exp) << "at " << x << "," << y;
        }
    }
}

}  // namespace

TEST_P(SpriteBaseArt, SheetTable)
{
    for (const SheetCase& c : kSheetCases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        write_sheet(d, "s.png");
        Image small(3, 2, kSmallColour);
        small.fill_rect(2, 0, 1, 2, kMagenta);
        ASSERT_TRUE(small.save_png(d.file("b@2x.png")));
        ASSERT_TRUE(small.save_png(d.file("b.png@")));
        d.write("info", c.info);
        seams::reset();
        KOR_SpriteBase set;
        Loaded r = load(set, d.path());
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(lines(r.out), want_lines(c.out, d.path()));
        EXPECT_EQ(seams::state().image_decodes, c.decodes);
        EXPECT_EQ(set.mBuilt, 1);
        ASSERT_EQ(set.mNumframes, (int)c.frames.size());
        for (size_t i = 0; i < c.frames.size(); i++) expect_cell(screen, set, (int)i, c.frames[i]);
        if (!c.frames.empty()) {
            EXPECT_EQ(set.mW, c.frames[0].w);
            EXPECT_EQ(set.mH, c.frames[0].h);
        }
        // Every image decoded and every surface made is released, the frames by free().
        set.free();
        EXPECT_EQ(seams::state().surfaces_freed, seams::state().image_decodes + seams::state().surfaces_created)
            << "a decoded image or cut left behind";
    }
}

// Alpha is decided per frame from the region's own pixels: a cell with a
// half-transparent pixel keeps its alpha, an opaque cell of the same RGBA
// sheet takes the info line's key.
TEST_P(SpriteBaseArt, AlphaSheetDecidesPerFrame)
{
    TempDir d;
    Image sheet(8, 4, {30, 60, 90});
    sheet.set(1, 1, {200, 100, 50}, 128);
    sheet.set(5, 1, kMagenta);
    ASSERT_TRUE(sheet.save_png_rgba(d.file("s.png")));
    d.write("info", "FILES: 2\ns.png@0,0,4,4 10 255 0 255\ns.png@4,0,4,4\n");
    KOR_SpriteBase set;
    ASSERT_EQ(load(set, d.path()).rc, 0);
    ASSERT_EQ(set.mNumframes, 2);
    EXPECT_NE(set.mAnim[0].image->format->Amask, 0u);
    EXPECT_EQ(set.mAnim[1].image->format->Amask, 0u);
    EXPECT_NE(set.mAnim[1].image->flags & SDL_SRCCOLORKEY, 0u);

    const RGB ground = {240, 240, 240};
    fill(screen, ground);
    ZUL_SurfaceDraw(screen, set.mAnim[0].image, 0, 0);
    ZUL_SurfaceDraw(screen, set.mAnim[1].image, 10, 0);
    EXPECT_EQ(rgb_at(screen, 0, 0), shown(screen, {30, 60, 90}));
    EXPECT_TRUE(near(rgb_at(screen, 1, 1), blend({200, 100, 50}, 128, shown(screen, ground)), blend_tolerance(screen)))
        << rgb_at(screen, 1, 1);
    EXPECT_EQ(rgb_at(screen, 11, 1), shown(screen, ground)) << "the opaque cell is keyed";
    EXPECT_EQ(rgb_at(screen, 10, 1), shown(screen, {30, 60, 90}));
    set.free();
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteBaseArt, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "bpp"; });
