#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "video/video_colors.h"

namespace {

struct Expected {
    const char* name;
    SDL_Color KOR_Colors::*field;
    int r, g, b;
};

const Expected kPalette[] = {
    {"black", &KOR_Colors::black, 0, 0, 0},
    {"white", &KOR_Colors::white, 255, 255, 255},
    {"grey", &KOR_Colors::grey, 210, 210, 210},
    {"darkgrey", &KOR_Colors::darkgrey, 135, 135, 135},
    {"violet", &KOR_Colors::violet, 185, 0, 255},
    {"violetblue", &KOR_Colors::violetblue, 165, 115, 255},
    {"yellow", &KOR_Colors::yellow, 255, 255, 0},
    {"darkyellow", &KOR_Colors::darkyellow, 217, 207, 44},
    {"lightblue", &KOR_Colors::lightblue, 155, 255, 255},
};

void expect_palette(const KOR_Colors& c)
{
    for (const Expected& e : kPalette) {
        const SDL_Color& got = c.*e.field;
        EXPECT_EQ(got.r, e.r) << e.name;
        EXPECT_EQ(got.g, e.g) << e.name;
        EXPECT_EQ(got.b, e.b) << e.name;
        EXPECT_EQ(got.unused, 0) << e.name;
    }
}

}  // namespace

TEST(Colors, ANewPaletteHoldsEveryColour)
{
    // Construct over garbage to see that the constructor fills every field.
    alignas(KOR_Colors) unsigned char storage[sizeof(KOR_Colors)];
    memset(storage, 0xA5, sizeof storage);
    KOR_Colors* c = new (storage) KOR_Colors;
    expect_palette(*c);
    c->~KOR_Colors();
}

TEST(Colors, InitializeRestoresChangedColours)
{
    KOR_Colors c;
    for (const Expected& e : kPalette) {
        (c.*e.field).r ^= 0x5A;
        (c.*e.field).unused = 7;
    }
    c.white.r = 0;
    c.initialize();
    expect_palette(c);
    c.initialize();
    expect_palette(c);
}
