// Reading pixels (KOR_PixelValue, KOR_GetPixel): every pixel size, every
// position of a surface against what SDL put there, positions outside it,
// no surface, and an RLE-accelerated frame, which classic SDL 1.2 must
// decode again (lock) for it to be read.
#include <vector>

#include <gtest/gtest.h>

#include "kor_test.h"
#include "video/video_pixel.h"

namespace {

// A surface of bpp bits a pixel whose pixel (x, y) is SDL_MapRGB of a colour
// of its own.
SDL_Surface* patterned(int bpp, int w, int h)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bpp, 0, 0, 0, 0);
    if (s == NULL) return NULL;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            SDL_Rect r = {(Sint16)x, (Sint16)y, 1, 1};
            SDL_FillRect(s, &r, SDL_MapRGB(s->format, (Uint8)(30 * x + 7), (Uint8)(50 * y + 3), (Uint8)(x * y + 90)));
        }
    return s;
}

TEST(Pixel, EveryPixelSizeReadsWhatSdlPutThere)
{
    for (int bpp : {8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        SDL_Surface* s = patterned(bpp, 7, 5);
        ASSERT_NE(s, nullptr);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                const Uint32 want =
                    SDL_MapRGB(s->format, (Uint8)(30 * x + 7), (Uint8)(50 * y + 3), (Uint8)(x * y + 90));
                EXPECT_EQ(KOR_GetPixel(s, x, y), want) << x << "," << y;
                const Uint8* p = (const Uint8*)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
                EXPECT_EQ(KOR_PixelValue(p, s->format->BytesPerPixel), want) << x << "," << y;
            }
        SDL_FreeSurface(s);
    }
}

TEST(Pixel, OutsideTheSurfaceOrWithoutOneIsZero)
{
    SDL_Surface* s = patterned(32, 3, 2);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, NULL, 0xFFFFFFFFu);
    for (const auto& at : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-2147483647 - 1, 1}}) {
        EXPECT_EQ(KOR_GetPixel(s, at.first, at.second), 0u) << at.first << "," << at.second;
    }
    EXPECT_EQ(KOR_GetPixel(s, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(KOR_GetPixel(NULL, 0, 0), 0u);
    SDL_FreeSurface(s);
}

TEST(Pixel, AnRleFrameIsLockedToBeRead)
{
    ASSERT_NE(kor_test::open_display(32, 24, 32), nullptr);
    SDL_Surface* s = patterned(32, 6, 4);
    ASSERT_NE(s, nullptr);
    const Uint32 key = SDL_MapRGB(s->format, 7, 3, 90);  // pixel (0, 0)
    std::vector<Uint32> before;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) before.push_back(KOR_GetPixel(s, x, y));
    ASSERT_EQ(SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, key), 0);
    SDL_Surface* screen = SDL_GetVideoSurface();
    SDL_BlitSurface(s, NULL, screen, NULL);  // encodes the runs (classic SDL: then SDL_MUSTLOCK)
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) EXPECT_EQ(KOR_GetPixel(s, x, y), before[(size_t)y * 6 + x]) << x << "," << y;
    EXPECT_FALSE(s->locked) << "unlocked again";
    SDL_FreeSurface(s);
}

}  // namespace
