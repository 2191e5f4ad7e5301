// Filling rectangles (KOR_FillRect) against SDL_FillRect on twin surfaces:
// every pixel size, rectangles inside, across every edge, outside and
// empty, clip rectangles, rows of every length a pattern covers, surfaces
// whose pitch is wider than their rows, the rectangle written back, and no
// surface at all. A clip rectangle that misses the surface fills nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_fill.h"

namespace {

// A surface of bpp bits a pixel whose every byte is noise, so that a byte
// written or missed shows.
SDL_Surface* noisy(int bpp, int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0, 0, 0, 0);
    if (s == NULL) return NULL;
    Uint32 seed = 12345;
    Uint8* p = (Uint8*)s->pixels;
    for (int i = 0; i < s->pitch * h; i++) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (Uint8)(seed >> 16);
    }
    return s;
}

// The whole of a surface's pixel bytes, pitch padding included.
std::vector<Uint8> bytes_of(const SDL_Surface* s)
{
    const Uint8* p = (const Uint8*)s->pixels;
    return std::vector<Uint8>(p, p + (size_t)s->pitch * s->h);
}

struct Case {
    const char* name;
    SDL_Rect rect;
    bool whole;       // null rectangle
    SDL_Rect clip;    // w 0: no clip rectangle
};

}  // namespace

TEST(Fill, EveryPixelSizeFillsWhatSdlFills)
{
    // 101 pixels wide: rows of 101 to 404 bytes, past two 48-byte patterns
    // and with a tail; the pitch is padded at 8 and 24 bits.
    const std::vector<Case> cases = {
        {"whole", {0, 0, 0, 0}, true, {0, 0, 0, 0}},
        {"inside", {3, 2, 40, 5}, false, {0, 0, 0, 0}},
        {"one pixel", {100, 9, 1, 1}, false, {0, 0, 0, 0}},
        {"across the left and top", {-5, -3, 20, 6}, false, {0, 0, 0, 0}},
        {"across the right and bottom", {90, 7, 40, 40}, false, {0, 0, 0, 0}},
        {"larger than the surface", {-1000, -1000, 3000, 3000}, false, {0, 0, 0, 0}},
        {"outside", {200, 3, 5, 5}, false, {0, 0, 0, 0}},
        {"above", {3, -20, 5, 5}, false, {0, 0, 0, 0}},
        {"empty", {3, 3, 0, 7}, false, {0, 0, 0, 0}},
        {"clipped whole", {0, 0, 0, 0}, true, {7, 1, 50, 4}},
        {"clipped across", {40, 0, 60, 9}, false, {7, 1, 50, 4}},
        {"outside the clip", {60, 6, 9, 3}, false, {7, 1, 50, 4}},
    };
    ASSERT_NE(kor_test::open_display(), nullptr);  // classic SDL's fill asks the video driver
    for (int bpp : {8, 15, 16, 24, 32}) {
        for (int w : {101, 1, 12, 48, 97}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + std::to_string(w) + " wide, " + c.name);
                SDL_Surface* mine = noisy(bpp, w, 11);
                SDL_Surface* sdls = noisy(bpp, w, 11);
                ASSERT_NE(mine, nullptr);
                ASSERT_NE(sdls, nullptr);
                if (c.clip.w != 0) {
                    SDL_Rect clip = c.clip;
                    SDL_SetClipRect(mine, &clip);
                    SDL_SetClipRect(sdls, &clip);
                }
                const Uint32 colour = SDL_MapRGB(mine->format, 200, 90, 17);
                SDL_Rect a = c.rect, b = c.rect;
                EXPECT_EQ(KOR_FillRect(mine, c.whole ? NULL : &a, colour), 0);
                // Classic SDL 1.2 fills through an empty clip rectangle (a
                // narrow surface's) far past the surface; nothing is the answer.
                if (sdls->clip_rect.w != 0 && sdls->clip_rect.h != 0) {
                    EXPECT_EQ(SDL_FillRect(sdls, c.whole ? NULL : &b, colour), 0);
                } else {
                    b.w = b.h = 0;
                }
                EXPECT_EQ(bytes_of(mine), bytes_of(sdls));
                if (!c.whole && b.w != 0 && b.h != 0) {
                    // The rectangle filled, written back as SDL writes it.
                    EXPECT_EQ(a.x, b.x);
                    EXPECT_EQ(a.y, b.y);
                    EXPECT_EQ(a.w, b.w);
                    EXPECT_EQ(a.h, b.h);
                } else if (!c.whole) {
                    EXPECT_TRUE(a.w == 0 || a.h == 0) << a.w << "x" << a.h;
                }
                SDL_FreeSurface(mine);
                SDL_FreeSurface(sdls);
            }
        }
    }
}

TEST(Fill, TheDisplayAndNoSurface)
{
    SDL_Surface* screen = kor_test::open_display(64, 48, 32);
    ASSERT_NE(screen, nullptr);
    const Uint32 colour = SDL_MapRGB(screen->format, 30, 60, 110);
    ASSERT_EQ(KOR_FillRect(screen, NULL, colour), 0);
    EXPECT_EQ(kor_test::pixel_at(screen, 0, 0), colour);
    EXPECT_EQ(kor_test::pixel_at(screen, 63, 47), colour);
    EXPECT_EQ(KOR_FillRect(NULL, NULL, colour), -1);
}
