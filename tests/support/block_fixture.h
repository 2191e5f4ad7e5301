#ifndef KOR_TEST_BLOCK_FIXTURE_H
#define KOR_TEST_BLOCK_FIXTURE_H

// The small image the copy and conversion tests cut blocks out of: every
// pixel its own colour, (0, 0) magenta for the key, one pixel whose alpha a
// test chooses; and the image loaded back from PNG as SDL_image loads it.

#include <string>

#include <SDL_image.h>

#include "kor_test.h"

namespace kor_test {
namespace blocks {

const RGB kMagenta = {255, 0, 255};
const int kW = 9, kH = 5;

inline RGB pixel_rgb(int x, int y)
{
    if (x == 0 && y == 0) return kMagenta;
    return {20 * x + 10, 40 * y + 15, 99};
}

inline Image fixture(int alpha_at_1_1 = 255)
{
    Image img(kW, kH);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) img.set(x, y, pixel_rgb(x, y));
    img.set(1, 1, pixel_rgb(1, 1), alpha_at_1_1);
    return img;
}

inline SDL_Surface* load_png(const TempDir& d, const Image& img, bool rgba)
{
    std::string path = d.file(rgba ? "rgba.png" : "rgb.png");
    if (!(rgba ? img.save_png_rgba(path) : img.save_png(path))) return nullptr;
    return IMG_Load(path.c_str());
}

}  // namespace blocks
}  // namespace kor_test

#endif
