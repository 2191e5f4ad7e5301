// Colour-keyed frames blit through SDL's run-length encoded path, and
// sprites draw them from the toolkit's own runs: what lands on the target
// must be exactly what the plain colour-key path puts there, at every
// position, clipped at each edge of the target or of its clip rectangle, and
// fully off it.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SDL_image.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_sprites.h"

using kor_test::Image;
using kor_test::RGB;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

const RGB kKey = {255, 0, 255};
const int kTargetW = 160, kTargetH = 120;

// Frames whose keyed pixels make different runs: around a disc (runs at
// both ends of a row), stripes of every width from 1 (runs that start and
// end the row, single pixels), rows wholly keyed and wholly opaque, a frame
// with no key pixel and one with nothing but key pixels, and one run a row.
struct Fixture {
    const char* name;
    Image image;
};

RGB shade(int x, int y)
{
    return {(x * 37 + y * 11) % 200, (x * 5 + y * 53) % 256, (x * 19 + y * 7 + 40) % 256};
}

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> out;

    Image disc(21, 17, kKey);
    for (int y = 0; y < disc.h; y++)
        for (int x = 0; x < disc.w; x++)
            if ((x - 10) * (x - 10) + (y - 8) * (y - 8) <= 64) disc.set(x, y, shade(x, y));
    out.push_back({"disc", disc});

    Image stripes(30, 9, kKey);
    for (int y = 0; y < stripes.h; y++) {
        int x = (y % 2);  // odd rows start keyed, even rows opaque
        for (int width = 1; x < stripes.w; width++) {
            for (int i = 0; i < width && x < stripes.w; i++, x++) stripes.set(x, y, shade(x, y));
            x += width;   // then as many keyed pixels
        }
    }
    for (int x = 0; x < stripes.w; x++) {
        stripes.set(x, 4, kKey);            // a row with nothing to draw
        stripes.set(x, 6, shade(x, 6));     // a row with no key pixel
    }
    stripes.set(stripes.w - 1, 7, shade(stripes.w - 1, 7));  // opaque last pixel
    out.push_back({"stripes", stripes});

    Image opaque(9, 7);
    for (int y = 0; y < opaque.h; y++)
        for (int x = 0; x < opaque.w; x++) opaque.set(x, y, shade(x, y));
    out.push_back({"opaque", opaque});

    out.push_back({"keyed", Image(8, 8, kKey)});

    // Long runs, longer than a row a sprite copies in place at any depth
    // (over 64 bytes): whole rows and rows but for their ends.
    Image wide(70, 4, kKey);
    for (int y = 0; y < wide.h; y++)
        for (int x = (y % 2); x < wide.w - (y % 2); x++) wide.set(x, y, shade(x, y));
    out.push_back({"long", wide});

    // Long and short runs in one frame: a long run, single pixels, a run
    // of 31 and one of 33 pixels (either side of 64 bytes at 2 bytes a
    // pixel), one of 17 and 15 (either side of 64 bytes at 4).
    Image mixed(80, 5, kKey);
    for (int x = 0; x < 75; x++) mixed.set(x, 0, shade(x, 0));
    for (int x = 0; x < mixed.w; x += 3) mixed.set(x, 1, shade(x, 1));
    for (int x = 2; x < 33; x++) mixed.set(x, 2, shade(x, 2));
    for (int x = 40; x < 73; x++) mixed.set(x, 2, shade(x, 2));
    for (int x = 1; x < 18; x++) mixed.set(x, 3, shade(x, 3));
    for (int x = 20; x < 35; x++) mixed.set(x, 3, shade(x, 3));
    for (int x = 0; x < mixed.w; x++) mixed.set(x, 4, x % 9 == 4 ? kKey : shade(x, 4));
    out.push_back({"mixed", mixed});

    // One run a row, or none (the first, a middle and the last two rows),
    // of every length class at every depth (1 pixel to a whole row of 160
    // bytes at 4), each starting elsewhere: drawn from the runs laid out a
    // row each.
    const int lengths[] = {0, 1, 2, 3, 5, 8, 9, 16, 17, 24, 0, 33, 40, 31, 0, 0};
    Image rows(40, 16, kKey);
    for (int y = 0; y < rows.h; y++) {
        const int length = lengths[y], x0 = (y * 7) % (rows.w - length + 1);
        for (int x = x0; x < x0 + length; x++) rows.set(x, y, shade(x, y));
    }
    out.push_back({"rows", rows});
    return out;
}

// Positions that put a w x h frame inside the span, across each of its
// edges by one pixel, half and all but one pixel, and fully outside.
std::vector<int> positions(int size, int span)
{
    return {-size - 5, -size, -size + 1, -size / 2, -1, 0, 1, span / 3,
            span - size - 1, span - size, span - size + 1, span - size / 2, span - 1, span, span + 7};
}

// Loads a PNG and converts it to the display format with the key set,
// then sets the key again on the converted frame with the given flags.
SDL_Surface* keyed_frame(const std::string& file, Uint32 flags)
{
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded == NULL) return NULL;
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY, SDL_MapRGB(loaded->format, kKey.r, kKey.g, kKey.b));
    SDL_Surface* frame = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (frame != NULL) SDL_SetColorKey(frame, flags, SDL_MapRGB(frame->format, kKey.r, kKey.g, kKey.b));
    return frame;
}

// The display with a pattern that differs at every pixel, and a copy of it
// to put it back quickly before each blit.
class Target {
public:
    explicit Target(int bpp = 32)
    {
        screen_ = kor_test::open_display(kTargetW, kTargetH, bpp);
        if (screen_ == NULL) return;
        kor_test::fill_pattern(screen_);
        saved_ = SDL_DisplayFormat(screen_);
    }
    ~Target()
    {
        if (screen_ != NULL) SDL_SetClipRect(screen_, NULL);
        SDL_FreeSurface(saved_);
    }
    SDL_Surface* screen() const { return screen_; }
    bool ready() const { return screen_ != NULL && saved_ != NULL; }

    // Restores the pattern, blits with draw() and returns every pixel.
    template <typename Draw>
    std::vector<Uint32> after(Draw draw)
    {
        SDL_Rect clip = screen_->clip_rect;
        SDL_SetClipRect(screen_, NULL);
        SDL_BlitSurface(saved_, NULL, screen_, NULL);
        SDL_SetClipRect(screen_, &clip);
        draw();
        return kor_test::snapshot(screen_);
    }

private:
    SDL_Surface* screen_ = NULL;
    SDL_Surface* saved_ = NULL;
};

void blit(SDL_Surface* frame, SDL_Surface* screen, int x, int y)
{
    SDL_Rect to = {(Sint16)x, (Sint16)y, 0, 0};
    SDL_BlitSurface(frame, NULL, screen, &to);
}


struct Clip {
    const char* name;
    SDL_Rect rect;  // w 0: no clip rectangle
};
const Clip kClips[] = {
    {"whole target", {0, 0, 0, 0}},
    {"inner clip rectangle", {13, 9, 101, 77}},
};

// Calls at(x, y, clip name) for every position of a w x h frame across the
// edges of the target and of a clip rectangle, with that clip rectangle set
// on screen; none is set afterwards.
template <typename At>
void each_placement(SDL_Surface* screen, int w, int h, At at)
{
    for (const Clip& c : kClips) {
        SDL_Rect clip = c.rect;
        SDL_SetClipRect(screen, c.rect.w ? &clip : NULL);
        int left = c.rect.w ? c.rect.x : 0, top = c.rect.w ? c.rect.y : 0;
        int span_w = c.rect.w ? c.rect.w : kTargetW, span_h = c.rect.w ? c.rect.h : kTargetH;
        for (int px : positions(w, span_w)) {
            for (int py : positions(h, span_h)) at(left + px, top + py, c.name);
        }
    }
    SDL_SetClipRect(screen, NULL);
}

}  // namespace

TEST(FrameRuns, DrawWhatThePlainColourKeyPathDrawsAtEveryPosition)
{
    Target target;
    ASSERT_TRUE(target.ready()) << SDL_GetError();
    SDL_Surface* screen = target.screen();
    TempDir dir;
    for (const Fixture& f : fixtures()) {
        std::string file = dir.file(std::string(f.name) + ".png");
        ASSERT_TRUE(f.image.save_png(file));
        SDL_Surface* plain = keyed_frame(file, SDL_SRCCOLORKEY);
        SDL_Surface* rle = keyed_frame(file, SDL_SRCCOLORKEY | SDL_RLEACCEL);
        ASSERT_NE(plain, nullptr) << f.name;
        ASSERT_NE(rle, nullptr) << f.name;
        each_placement(screen, f.image.w, f.image.h, [&](int x, int y, const char* clip) {
            std::vector<Uint32> want = target.after([&] { blit(plain, screen, x, y); });
            std::vector<Uint32> got = target.after([&] { blit(rle, screen, x, y); });
            EXPECT_SAME_PIXELS(want, got, screen)
                << "want: plain key path, got: RLE path; " << f.name << " at (" << x << ", " << y << "), " << clip;
        });
        SDL_FreeSurface(plain);
        SDL_FreeSurface(rle);
    }
}

// The toolkit's own frames (keyed from the info file, drawn by a sprite from
// the runs made at load) against the plain colour-key blit of the same
// image files, on 32-, 24- and 16-bit displays, at every position across
// the target's edges or those of its clip rectangle; a frame without a key
// draws opaque either way. The frames' runs are copied in place, with
// memcpy, or each by its length, as their lengths have it at each depth.
TEST(FrameRuns, SpriteFramesDrawWhatThePlainColourKeyPathDraws)
{
    for (int bpp : {32, 24, 16}) {
        SCOPED_TRACE(std::to_string(bpp) + " bpp");
        Target target(bpp);
        ASSERT_TRUE(target.ready()) << SDL_GetError();
        SDL_Surface* screen = target.screen();
        ASSERT_EQ(screen->format->BitsPerPixel, bpp);
        TempDir dir;
        std::vector<Fixture> all = fixtures();
        std::string info = "FILES: " + std::to_string(all.size() + 1) + "\n";
        for (const Fixture& f : all) {
            ASSERT_TRUE(f.image.save_png(dir.file(std::string(f.name) + ".png")));
            info += std::string(f.name) + ".png 100 255 0 255\n";
        }
        info += "disc.png 100 -1 0 0\n";  // the same image without a key
        dir.write("info", info);

        KOR_SpriteBase set;
        StdoutCapture quiet;
        ASSERT_EQ(set.init(dir.path().c_str()), 0);
        quiet.finish();
        ASSERT_EQ(set.mNumframes, (int)all.size() + 1);
        KOR_Sprite sprite;
        sprite.init(&set, screen);
        sprite.stopAnim();

        for (int n = 0; n < set.mNumframes; n++) {
            bool keyed = n < (int)all.size();
            const Fixture& f = keyed ? all[n] : all[0];
            std::string file = dir.file(std::string(f.name) + ".png");
            SDL_Surface* plain = keyed ? keyed_frame(file, SDL_SRCCOLORKEY) : keyed_frame(file, 0);
            ASSERT_NE(plain, nullptr);
            sprite.setFrame(n);
            each_placement(screen, f.image.w, f.image.h, [&](int x, int y, const char* clip) {
                std::vector<Uint32> want = target.after([&] { blit(plain, screen, x, y); });
                std::vector<Uint32> got = target.after([&] {
                    sprite.set(x, y);
                    sprite.draw();
                });
                EXPECT_SAME_PIXELS(want, got, screen)
                    << "want: plain key path, got: RLE path; frame " << n << " (" << f.name << (keyed ? "" : ", no key") << ") at (" << x << ", " << y
                    << "), " << clip;
            });
            SDL_FreeSurface(plain);
        }
        sprite.free();
        set.free();
    }
}

// An encoded frame's pixels are read under SDL_LockSurface, as the header
// asks: they are the image's, and the frame draws the same after the lock.
TEST(FrameRuns, LockedFramePixelsAreTheImageAndDrawsStayTheSame)
{
    Target target;
    ASSERT_TRUE(target.ready()) << SDL_GetError();
    SDL_Surface* screen = target.screen();
    TempDir dir;
    Fixture f = fixtures()[1];
    std::string file = dir.file("stripes.png");
    ASSERT_TRUE(f.image.save_png(file));
    SDL_Surface* plain = keyed_frame(file, SDL_SRCCOLORKEY);
    SDL_Surface* rle = keyed_frame(file, SDL_SRCCOLORKEY | SDL_RLEACCEL);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rle, nullptr);
    std::vector<Uint32> want = target.after([&] { blit(plain, screen, 3, 5); });
    std::vector<Uint32> first = target.after([&] { blit(rle, screen, 3, 5); });  // encodes the frame
    EXPECT_SAME_PIXELS(want, first, screen) << "want: plain key path, first: RLE path";

    for (int y = 0; y < f.image.h; y++) {
        for (int x = 0; x < f.image.w; x++) {
            const unsigned char* p = &f.image.rgba[((size_t)y * f.image.w + x) * 4];
            ASSERT_EQ(kor_test::rgb_at(rle, x, y), (RGB{p[0], p[1], p[2]})) << "(" << x << ", " << y << ")";
        }
    }
    std::vector<Uint32> again = target.after([&] { blit(rle, screen, 3, 5); });
    EXPECT_SAME_PIXELS(want, again, screen) << "want: plain key path, again: RLE path";
    SDL_FreeSurface(plain);
    SDL_FreeSurface(rle);
}
