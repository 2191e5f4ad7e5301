// KOR_SavePNG: surfaces of every depth written and read back through
// SDL_image pixel for pixel, alpha kept where the surface has it, and the
// failures that leave no file behind.
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_png.h"

using kor_test::StartsWith;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

// A surface of the given depth whose every pixel has its own colour (as far
// as the depth can tell them apart), with alpha varying when it has alpha.
SDL_Surface* patterned(int bpp, bool alpha)
{
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (bpp == 16) { r = 0xF800; g = 0x07E0; b = 0x001F; }
    if (bpp == 15) { r = 0x7C00; g = 0x03E0; b = 0x001F; }
    if (bpp == 24) { r = 0xFF0000; g = 0x00FF00; b = 0x0000FF; }
    if (bpp == 32) { r = 0x00FF0000; g = 0x0000FF00; b = 0x000000FF; a = alpha ? 0xFF000000 : 0; }
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 37, 21, bpp, r, g, b, a);
    if (s == NULL) return NULL;
    if (bpp == 8) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; i++) colours[i] = {(Uint8)i, (Uint8)(255 - i), (Uint8)(i * 7), 0};
        SDL_SetColors(s, colours, 0, 256);
    }
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            SDL_Rect px = {(Sint16)x, (Sint16)y, 1, 1};
            Uint32 v = SDL_MapRGBA(s->format, (Uint8)(x * 7), (Uint8)(y * 12), (Uint8)(x * y), (Uint8)(x * 6 + y));
            if (bpp == 8) v = (Uint32)((x + y * s->w) & 0xFF);
            SDL_FillRect(s, &px, v);
        }
    }
    return s;
}

TEST(SavePNG, RoundTripIsPixelExactAtEveryDepth)
{
    TempDir d;
    struct Case {
        int bpp;
        bool alpha;
    };
    for (Case c : {Case{8, false}, Case{15, false}, Case{16, false}, Case{24, false}, Case{32, false},
                   Case{32, true}}) {
        SCOPED_TRACE(std::to_string(c.bpp) + (c.alpha ? " bpp with alpha" : " bpp"));
        SDL_Surface* s = patterned(c.bpp, c.alpha);
        ASSERT_NE(s, nullptr);
        std::string path = d.file("shot" + std::to_string(c.bpp) + (c.alpha ? "a" : "") + ".png");
        StdoutCapture cap;
        ASSERT_EQ(KOR_SavePNG(s, path.c_str()), 0);
        EXPECT_EQ(cap.finish(), "*KOR_SavePNG: Saved image file: '" + path + "'\n");

        SDL_Surface* back = IMG_Load(path.c_str());
        ASSERT_NE(back, nullptr) << IMG_GetError();
        ASSERT_EQ(back->w, s->w);
        ASSERT_EQ(back->h, s->h);
        EXPECT_EQ(back->format->Amask != 0, c.alpha);
        int wrong = 0;
        for (int y = 0; y < s->h; y++) {
            for (int x = 0; x < s->w; x++) {
                Uint8 r1, g1, b1, a1, r2, g2, b2, a2;
                SDL_GetRGBA(kor_test::pixel_at(s, x, y), s->format, &r1, &g1, &b1, &a1);
                SDL_GetRGBA(kor_test::pixel_at(back, x, y), back->format, &r2, &g2, &b2, &a2);
                if (r1 != r2 || g1 != g2 || b1 != b2 || (c.alpha && a1 != a2)) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(back);
        SDL_FreeSurface(s);
    }
}

TEST(SavePNG, TheDisplayAsAScreenshot)
{
    SDL_Surface* screen = kor_test::open_display();
    kor_test::fill_pattern(screen);
    TempDir d;
    ASSERT_EQ(KOR_SavePNG(screen, d.file("screen.png").c_str()), 0);
    SDL_Surface* back = IMG_Load(d.file("screen.png").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, screen->w);
    EXPECT_EQ(back->h, screen->h);
    for (int i = 0; i < 50; i++) {
        int x = (i * 37) % screen->w, y = (i * 23) % screen->h;
        EXPECT_EQ(kor_test::rgb_at(back, x, y), kor_test::rgb_at(screen, x, y)) << x << "," << y;
    }
    SDL_FreeSurface(back);
}

TEST(SavePNG, FailuresSayWhyAndLeaveNoFile)
{
    TempDir d;
    SDL_Surface* s = patterned(32, false);
    ASSERT_NE(s, nullptr);
    struct Case {
        SDL_Surface* surface;
        const char* path;
        std::string line;
    };
    std::string nowhere = d.file("no/such/dir/x.png");
    const Case cases[] = {
        {NULL, "x.png", "*KOR_SavePNG: ERROR saving image file: 'x.png' - Reason: no surface\n"},
        {s, NULL, "*KOR_SavePNG: ERROR saving image file: '' - Reason: no file name\n"},
        {s, nowhere.c_str(),
         "*KOR_SavePNG: ERROR saving image file: '" + nowhere + "' - Reason: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        StdoutCapture cap;
        EXPECT_EQ(KOR_SavePNG(c.surface, c.path), 1);
        EXPECT_EQ(cap.finish(), c.line);
    }
    if (access("/dev/full", W_OK) == 0) {
        // The device fills up while the file is written: a failure, and the
        // device itself is left where it is (only a regular file is removed).
        StdoutCapture cap;
        EXPECT_EQ(KOR_SavePNG(s, "/dev/full"), 1);
        EXPECT_THAT(cap.finish(), StartsWith("*KOR_SavePNG: ERROR saving image file: '/dev/full' - Reason: "));
        EXPECT_EQ(access("/dev/full", F_OK), 0);
    }
    SDL_FreeSurface(s);
}

}  // namespace
