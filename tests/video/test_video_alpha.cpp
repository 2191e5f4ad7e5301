// Images and frames with alpha are blended exactly: for every alpha from 0
// to 255 over a table of source and background colours, at 16 and 32 bits,
// drawn as a sprite frame (from its runs) and as a converted image (through
// KOR_Surface::draw and ZUL_SurfaceDraw), every target pixel is the reference blend worked out
// here from first principles: alpha 0 leaves the target, 255 is the opaque
// copy, others d + (s - d) * a / 255 rounded to nearest (at 16 bits: a
// channel value whose colour lies nearest to it), faint pixels left out at
// 16 bits unless the threshold is 0; clipped at every edge.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/video_blit.h"
#include "internal/video_runs.h"
#include "internal/video_simd.h"
#include "kor_test.h"
#include "video/video_alpha.h"
#include "video/video_basic.h"
#include "video/video_sprites.h"

using kor_test::Image;
using kor_test::RGB;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

// The colour a channel value of `bits` bits stands for: its bits repeated
// into 8, as SDL reads a pixel back.
int expand(int v, int bits)
{
    int c = v << (8 - bits);
    for (int have = bits; have < 8; have += bits) c |= (v << (8 - bits)) >> have;
    return c;
}

int bits_of(Uint32 mask)
{
    int n = 0;
    for (; mask; mask >>= 1) n += mask & 1;
    return n;
}

int shift_of(Uint32 mask)
{
    int n = 0;
    while (mask && !(mask & 1)) { mask >>= 1; n++; }
    return n;
}

struct Channel {
    int bits, shift;
    int value(Uint32 p) const { return (int)((p >> shift) & ((1u << bits) - 1)); }
    int colour(Uint32 p) const { return expand(value(p), bits); }
};

struct Format {
    Channel r, g, b;
    explicit Format(const SDL_PixelFormat* f)
        : r{bits_of(f->Rmask), shift_of(f->Rmask)}, g{bits_of(f->Gmask), shift_of(f->Gmask)},
          b{bits_of(f->Bmask), shift_of(f->Bmask)}
    {
    }
};

// d + (s - d) * a / 255, rounded to nearest (never halfway: 255 is odd).
int exact_blend(int s, int d, int a)
{
    int n = (s - d) * a;
    int q = n >= 0 ? (2 * n + 255) / 510 : -((-2 * n + 255) / 510);
    return d + q;
}

// "" when channel value got is a nearest one to colour want.
std::string nearest(const Channel& c, int got, int want, const char* name)
{
    int best = 1000;
    for (int v = 0; v < (1 << c.bits); v++) best = std::min(best, std::abs(expand(v, c.bits) - want));
    if (std::abs(expand(got, c.bits) - want) == best) return "";
    return std::string(name) + " " + std::to_string(expand(got, c.bits)) + " is not the nearest to " +
           std::to_string(want);
}

// "" when the pixel `after` is what the reference puts over `before` for
// source colour s at alpha a on a display of format s_fmt.
std::string check_pixel(SDL_Surface* screen, Uint32 before, Uint32 after, RGB s, int a, int threshold)
{
    const Format f(screen->format);
    const bool narrow = screen->format->BytesPerPixel == 2;
    if (a == 0 || (narrow && a < threshold)) {
        return after == before ? "" : "the target changed";
    }
    if (a == 255) {
        Uint32 want = SDL_MapRGB(screen->format, (Uint8)s.r, (Uint8)s.g, (Uint8)s.b);
        return after == want ? "" : "not the opaque copy";
    }
    int r = exact_blend(s.r, f.r.colour(before), a), g = exact_blend(s.g, f.g.colour(before), a),
        b = exact_blend(s.b, f.b.colour(before), a);
    if (!narrow) {
        Uint32 want = SDL_MapRGB(screen->format, (Uint8)r, (Uint8)g, (Uint8)b);
        return after == want ? "" : "not the exact blend " + std::to_string(r) + "," + std::to_string(g) + "," +
                                        std::to_string(b);
    }
    Uint32 rgb = screen->format->Rmask | screen->format->Gmask | screen->format->Bmask;
    if ((after & ~rgb & 0xFFFF) != 0) return "bits outside the channels";
    std::string why = nearest(f.r, f.r.value(after), r, "red");
    if (why.empty()) why = nearest(f.g, f.g.value(after), g, "green");
    if (why.empty()) why = nearest(f.b, f.b.value(after), b, "blue");
    return why;
}

// How an image with alpha reaches the target.
enum class Path { Sprite, Record, Image };
const char* path_name(Path p)
{
    return p == Path::Sprite ? "sprite frame" : p == Path::Record ? "KOR_Surface::draw" : "ZUL_SurfaceDraw";
}

// An RGBA picture drawn the three ways, from one PNG.
class Drawn {
public:
    Drawn(SDL_Surface* screen, const Image& img) : screen_(screen)
    {
        EXPECT_TRUE(img.save_png_rgba(dir_.file("a.png")));
        dir_.write("info", "FILES: 1\na.png 100 -1 0 0\n");
        StdoutCapture quiet;
        ok_ = set_.init(dir_.path().c_str()) == 0 && set_.mNumframes == 1 && converted_.LoadIMG(dir_.file("a.png").c_str()) == 0 && converted_.convert() == 0;
        quiet.finish();
        sprite_.init(&set_, screen);
        sprite_.stopAnim();
    }
    ~Drawn()
    {
        sprite_.free();
        set_.free();
        converted_.free();
    }
    bool ok() const { return ok_; }
    void draw(Path p, int x, int y)
    {
        if (p == Path::Sprite) {
            sprite_.set(x, y);
            sprite_.draw();
        } else if (p == Path::Record) {
            converted_.x = x;
            converted_.y = y;
            StdoutCapture quiet;  // the record logs its position
            converted_.draw(screen_);
        } else {
            ZUL_SurfaceDraw(screen_, converted_.surface, x, y);
        }
    }

private:
    SDL_Surface* screen_;
    TempDir dir_;
    KOR_SpriteBase set_;
    KOR_Sprite sprite_;
    KOR_Surface converted_;
    bool ok_ = false;
};

const Path kPaths[] = {Path::Sprite, Path::Record, Path::Image};

// A display depth, and whether 2-byte targets may be drawn with AVX2 where
// the processor has it (the default) or only with 16-byte vectors.
struct Depth {
    int bpp;
    bool wide;
};

void PrintTo(const Depth& d, std::ostream* os)
{
    *os << d.bpp << " bpp" << (d.wide ? "" : ", 16-byte vectors");
}

class AlphaBlend : public ::testing::TestWithParam<Depth> {
protected:
    void SetUp() override
    {
        KOR_SetAlphaThreshold(KOR_ALPHA_THRESHOLD_DEFAULT);
        KOR_BlendAllowAVX2(GetParam().wide);
    }
    void TearDown() override
    {
        KOR_SetAlphaThreshold(KOR_ALPHA_THRESHOLD_DEFAULT);
        KOR_BlendAllowAVX2(1);
    }
};

const RGB kSources[] = {{255, 255, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 255}, {200, 30, 90}, {17, 130, 241}};
const RGB kBackgrounds[] = {{128, 128, 128}, {0, 0, 0}, {255, 255, 255}, {20, 24, 28}, {230, 226, 222},
                            {90, 200, 10},   {255, 0, 0}};

}  // namespace

// Every alpha 0 to 255 (the column) of every source colour (the row) over
// every background, with the default threshold and with none.
TEST_P(AlphaBlend, EveryAlphaOverEveryBackgroundIsTheReference)
{
    SDL_Surface* screen = kor_test::open_display(320, 240, GetParam().bpp);
    ASSERT_NE(screen, nullptr);
    const int rows = (int)(sizeof kSources / sizeof kSources[0]);
    Image img(256, rows);
    for (int y = 0; y < rows; y++)
        for (int a = 0; a < 256; a++) img.set(a, y, kSources[y], a);
    Drawn drawn(screen, img);
    ASSERT_TRUE(drawn.ok());
    for (int threshold : {KOR_ALPHA_THRESHOLD_DEFAULT, 0}) {
        ASSERT_EQ(KOR_SetAlphaThreshold(threshold), 0);
        for (Path p : kPaths) {
            for (const RGB& bg : kBackgrounds) {
                kor_test::fill(screen, bg);
                const Uint32 before = kor_test::pixel_at(screen, 0, 0);
                drawn.draw(p, 10, 20);
                int wrong = 0;
                for (int y = 0; y < rows; y++) {
                    for (int a = 0; a < 256; a++) {
                        std::string why =
                            check_pixel(screen, before, kor_test::pixel_at(screen, 10 + a, 20 + y), kSources[y], a, threshold);
                        if (!why.empty() && wrong++ < 3) {
                            ADD_FAILURE() << path_name(p) << ", threshold " << threshold << ": " << kSources[y]
                                          << " at alpha " << a << " over " << bg << ": " << why;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0) << path_name(p) << ", threshold " << threshold << ", over " << bg;
            }
        }
    }
}

// A frame of every kind of pixel, placed across each edge of the target and
// of a clip rectangle and fully off them: inside the clipped area every
// pixel is the reference over the patterned target, outside it nothing
// changes.
TEST_P(AlphaBlend, ClippedAtEveryEdge)
{
    const int tw = 120, th = 90;
    SDL_Surface* screen = kor_test::open_display(tw, th, GetParam().bpp);
    ASSERT_NE(screen, nullptr);
    // 23 pixels: windows of neighbouring translucent pixels moved left at
    // the frame's right edge; 6 and 3: frames narrower than one window.
    for (const int w : {23, 6, 3}) {
        SCOPED_TRACE("frame width " + std::to_string(w));
        const int h = 13;
        Image img(w, h);
        // Every third row starts with 8 transparent and 8 opaque pixels (whole
        // blocks of either, as most of real art); elsewhere the kinds mix.
        auto alpha_at = [](int x, int y) {
            if (y % 3 == 0 && x < 16) return x < 8 ? 0 : 255;
            return (x * 29 + y * 71) % 5 == 0 ? 0 : (x * 37 + y * 11) % 7 == 0 ? 255 : (x * 13 + y * 17) % 256;
        };
        auto colour_at = [](int x, int y) { return RGB{(x * 11) & 255, (y * 19) & 255, (x * y * 7) & 255}; };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) img.set(x, y, colour_at(x, y), alpha_at(x, y));
        Drawn drawn(screen, img);
        ASSERT_TRUE(drawn.ok());
        kor_test::fill_pattern(screen);
        SDL_Surface* saved = SDL_DisplayFormat(screen);
        ASSERT_NE(saved, nullptr);
        const std::vector<Uint32> before = kor_test::snapshot(screen);
        const SDL_Rect clips[] = {{0, 0, 0, 0}, {13, 9, 71, 55}};
        for (const SDL_Rect& c : clips) {
            int left = c.w ? c.x : 0, top = c.w ? c.y : 0, right = c.w ? c.x + c.w : tw, bottom = c.w ? c.y + c.h : th;
            std::vector<int> xs = {left - w - 3, left - w + 1, left - w / 2, left - 1, left, left + 5,
                                   right - w, right - w + 1, right - w / 2, right - 1, right};
            std::vector<int> ys = {top - h - 3, top - h + 1, top - h / 2, top - 1, top, top + 4,
                                   bottom - h, bottom - h + 1, bottom - h / 2, bottom - 1, bottom};
            for (Path p : kPaths) {
                for (int px : xs) {
                    for (int py : ys) {
                        SDL_SetClipRect(screen, NULL);
                        SDL_BlitSurface(saved, NULL, screen, NULL);
                        SDL_Rect clip = c;
                        SDL_SetClipRect(screen, c.w ? &clip : NULL);
                        drawn.draw(p, px, py);
                        SDL_SetClipRect(screen, NULL);
                        std::vector<Uint32> after = kor_test::snapshot(screen);
                        int wrong = 0;
                        for (int y = 0; y < th && wrong == 0; y++) {
                            for (int x = 0; x < tw; x++) {
                                size_t i = (size_t)y * tw + x;
                                bool inside = x >= left && x < right && y >= top && y < bottom && x >= px && x < px + w &&
                                              y >= py && y < py + h;
                                std::string why = inside ? check_pixel(screen, before[i], after[i], colour_at(x - px, y - py),
                                                                       alpha_at(x - px, y - py), KOR_ALPHA_THRESHOLD_DEFAULT)
                                                         : (after[i] == before[i] ? "" : "changed outside the frame");
                                if (!why.empty()) {
                                    wrong++;
                                    ADD_FAILURE() << path_name(p) << " at (" << px << ", " << py << "), clip " << c.w
                                                  << ": pixel (" << x << ", " << y << "): " << why;
                                    break;
                                }
                            }
                        }
                    }
                }
            }
        }
        SDL_FreeSurface(saved);
    }
}

// The halo: a figure whose "transparent" pixels are green at alpha 1 to 15
// leaves a grey, a dark and a light background as they were at 16 bits
// outside its opaque pixels; with the threshold at 0 those pixels blend.
TEST_P(AlphaBlend, FaintPixelsLeaveNoBoxAt16Bits)
{
    SDL_Surface* screen = kor_test::open_display(320, 240, GetParam().bpp);
    ASSERT_NE(screen, nullptr);
    const int size = 24;
    Image img(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) img.set(x, y, {0, 255, 0}, 1 + (x + y * size) % 15);
    img.fill_rect(8, 8, 8, 8, {200, 40, 40});
    Drawn drawn(screen, img);
    ASSERT_TRUE(drawn.ok());
    const bool narrow = GetParam().bpp < 24;
    for (int threshold : {KOR_ALPHA_THRESHOLD_DEFAULT, 0}) {
        ASSERT_EQ(KOR_SetAlphaThreshold(threshold), 0);
        for (Path p : kPaths) {
            for (RGB bg : {RGB{128, 128, 128}, RGB{24, 24, 24}, RGB{232, 232, 232}}) {
                kor_test::fill(screen, bg);
                const Uint32 ground = kor_test::pixel_at(screen, 0, 0);
                drawn.draw(p, 50, 60);
                int moved = 0, wrong = 0;
                for (int y = 0; y < size; y++) {
                    for (int x = 0; x < size; x++) {
                        if (x >= 8 && x < 16 && y >= 8 && y < 16) continue;
                        Uint32 got = kor_test::pixel_at(screen, 50 + x, 60 + y);
                        if (got != ground) moved++;
                        int a = 1 + (x + y * size) % 15;
                        if (!check_pixel(screen, ground, got, {0, 255, 0}, a, threshold).empty()) wrong++;
                    }
                }
                EXPECT_EQ(wrong, 0) << path_name(p) << " over " << bg << ", threshold " << threshold;
                if (narrow && threshold > 0) {
                    EXPECT_EQ(moved, 0) << path_name(p) << " over " << bg << ": a box";
                }
                if (threshold == 0) {
                    EXPECT_GT(moved, 0) << path_name(p) << " over " << bg << ": nothing blended";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, AlphaBlend, ::testing::Values(Depth{16, true}, Depth{16, false}, Depth{32, true}),
                         [](const ::testing::TestParamInfo<Depth>& i) {
                             return std::to_string(i.param.bpp) + "bpp" + (i.param.wide ? "" : "_16ByteVectors");
                         });

// Alpha frames drawn onto formats other than the display's usual ones (the
// formulas take each format's own channel sizes and places): 5-5-5,
// 5-6-5 with blue on top, 4-4-4 (which the vector formula does not fit,
// drawn pixel by pixel) and 8-8-8 with blue on top; whole and across every
// edge, with AVX2 and with 16-byte vectors only; every pixel the reference.
TEST(AlphaFormats, OtherFormatsBlendToTheReference)
{
    struct Target {
        const char* name;
        int bpp;
        Uint32 r, g, b;
    };
    const Target targets[] = {{"5-5-5", 16, 0x7C00, 0x03E0, 0x001F},
                              {"5-6-5, blue on top", 16, 0x001F, 0x07E0, 0xF800},
                              {"4-4-4", 16, 0x0F00, 0x00F0, 0x000F},
                              {"8-8-8, blue on top", 32, 0x0000FF, 0x00FF00, 0xFF0000}};
    auto alpha_at = [](int x, int y) {
        return (x * 29 + y * 71) % 5 == 0 ? 0 : (x * 37 + y * 11) % 7 == 0 ? 255 : (x * 13 + y * 17) % 256;
    };
    auto colour_at = [](int x, int y) { return RGB{(x * 11) & 255, (y * 19) & 255, (x * y * 7) & 255}; };
    const int tw = 60, th = 40, h = 13;
    for (const Target& t : targets) {
        SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, tw, th, t.bpp, t.r, t.g, t.b, 0);
        ASSERT_NE(target, nullptr);
        kor_test::fill_pattern(target);
        const std::vector<Uint32> before = kor_test::snapshot(target);
        for (const int w : {23, 6}) {
            SDL_Surface* frame =
                SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
            ASSERT_NE(frame, nullptr);
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    const RGB c = colour_at(x, y);
                    Uint32 p = SDL_MapRGBA(frame->format, (Uint8)c.r, (Uint8)c.g, (Uint8)c.b, (Uint8)alpha_at(x, y));
                    memcpy((Uint8*)frame->pixels + y * frame->pitch + x * 4, &p, 4);
                }
            }
            SDL_SetAlpha(frame, SDL_SRCALPHA, SDL_ALPHA_OPAQUE);
            KOR_FrameRuns* runs = KOR_MakeRunsFor(frame, target->format);
            ASSERT_NE(runs, nullptr) << t.name;
            for (const bool wide : {true, false}) {
                KOR_BlendAllowAVX2(wide);
                for (const int px : {-w + 2, -1, 0, 9, tw - w, tw - w + 4, tw - 1}) {
                    for (const int py : {-h + 3, 0, 11, th - h, th - 2}) {
                        SCOPED_TRACE(std::string(t.name) + ", frame width " + std::to_string(w) + " at (" +
                                     std::to_string(px) + ", " + std::to_string(py) + ")" + (wide ? "" : ", 16-byte vectors"));
                        kor_test::fill_pattern(target);
                        KOR_Block b;
                        ASSERT_TRUE(KOR_ClipBlock(px, py, w, h, 0, 0, w, h, target->clip_rect, b));
                        ASSERT_TRUE(KOR_DrawRuns(runs, target, b));
                        const std::vector<Uint32> after = kor_test::snapshot(target);
                        int wrong = 0;
                        for (int y = 0; y < th && wrong == 0; y++) {
                            for (int x = 0; x < tw; x++) {
                                const size_t i = (size_t)y * tw + x;
                                const bool inside = x >= px && x < px + w && y >= py && y < py + h;
                                const std::string why =
                                    inside ? check_pixel(target, before[i], after[i], colour_at(x - px, y - py),
                                                         alpha_at(x - px, y - py), KOR_ALPHA_THRESHOLD_DEFAULT)
                                           : (after[i] == before[i] ? "" : "changed outside the frame");
                                if (!why.empty()) {
                                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << why;
                                    wrong++;
                                    break;
                                }
                            }
                        }
                    }
                }
            }
            KOR_BlendAllowAVX2(1);
            KOR_FreeRuns(runs);
            SDL_FreeSurface(frame);
        }
        SDL_FreeSurface(target);
    }
}

// The threshold is a setting of 0 to 255; anything else is refused with a
// line and leaves it as it was.
TEST(AlphaThreshold, RefusesValuesOutsideTheAlphaRange)
{
    EXPECT_EQ(KOR_GetAlphaThreshold(), KOR_ALPHA_THRESHOLD_DEFAULT);
    ASSERT_EQ(KOR_SetAlphaThreshold(40), 0);
    EXPECT_EQ(KOR_GetAlphaThreshold(), 40);
    for (int bad : {-1, 256, 100000}) {
        StdoutCapture cap;
        EXPECT_EQ(KOR_SetAlphaThreshold(bad), 1);
        EXPECT_EQ(cap.finish(), "*KOR_SetAlphaThreshold: ERROR threshold " + std::to_string(bad) + " outside 0 to 255\n");
        EXPECT_EQ(KOR_GetAlphaThreshold(), 40);
    }
    ASSERT_EQ(KOR_SetAlphaThreshold(KOR_ALPHA_THRESHOLD_DEFAULT), 0);
}

// A converted record with alpha hands its runs on when it is moved: the new
// record draws the exact blend, the old one nothing; after free() or a new
// load the record draws what it holds then.
TEST(AlphaRecord, RunsMoveWithTheImageAndGoWithFree)
{
    SDL_Surface* screen = kor_test::open_display(320, 240, 16);
    ASSERT_NE(screen, nullptr);
    TempDir dir;
    Image img(16, 4);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 4; y++) img.set(x, y, {250, 120, 10}, x * 17);
    ASSERT_TRUE(img.save_png_rgba(dir.file("a.png")));
    Image opaque(16, 4, {10, 20, 200});
    ASSERT_TRUE(opaque.save_png(dir.file("b.png")));
    StdoutCapture quiet;
    KOR_Surface first;
    ASSERT_EQ(first.LoadIMG(dir.file("a.png").c_str()), 0);
    ASSERT_EQ(first.convert(), 0);
    KOR_Surface second(std::move(first));
    kor_test::fill(screen, {128, 128, 128});
    const Uint32 ground = kor_test::pixel_at(screen, 0, 0);
    first.draw(screen);
    EXPECT_EQ(kor_test::pixel_at(screen, 15, 0), ground) << "the moved-from record draws nothing";
    second.x = 3;
    second.y = 5;
    second.draw(screen);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(check_pixel(screen, ground, kor_test::pixel_at(screen, 3 + x, 5), {250, 120, 10}, x * 17,
                              KOR_ALPHA_THRESHOLD_DEFAULT),
                  "")
            << "column " << x;
    }
    ASSERT_EQ(second.LoadIMG(dir.file("b.png").c_str()), 0);  // the runs go with the old image
    second.draw(screen);
    EXPECT_EQ(kor_test::rgb_at(screen, 3, 5), kor_test::shown(screen, {10, 20, 200}));
    second.free();
    second.draw(screen);
    quiet.finish();
}
