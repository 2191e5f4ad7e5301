// Writes the ball frame set of the bounce example: eight 32 by 32 frames of
// a shaded ball whose stripe turns a little further on every frame, on a
// magenta background that the info file names as the colour key.
//   c++ -std=c++17 make_ball.cpp -o make_ball $(pkg-config --cflags --libs kor) && ./make_ball ball
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kor.h"

static const int SIZE = 32;         // pixels a side of every frame
static const int FRAMES = 8;
static const int PAUSE_MS = 80;     // each frame's pause
static const double PI = 3.14159265358979323846;

int main(int argc, char* argv[])
{
    const std::string dir = argc > 1 ? argv[1] : "ball";
    const int size = SIZE;
    const int frames = FRAMES;
    const double pi = PI;

    FILE* info = fopen((dir + "/info").c_str(), "w");
    if (info == NULL) {
        fprintf(stderr, "make_ball: cannot write %s/info\n", dir.c_str());
        return 1;
    }
    fprintf(info, "FILES: %d\n# image  pause(ms)  key red green blue\n", frames);

    for (int f = 0; f < frames; f++) {
        std::vector<unsigned char> px(size * size * 3);
        double turn = pi * f / frames;  // the stripe looks the same after half a turn
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                unsigned char* p = &px[(y * size + x) * 3];
                double dx = (x + 0.5 - size / 2.0) / (size / 2.0 - 1);
                double dy = (y + 0.5 - size / 2.0) / (size / 2.0 - 1);
                double r2 = dx * dx + dy * dy;
                if (r2 > 1.0) {
                    p[0] = 255;  // the colour key, magenta
                    p[1] = 0;
                    p[2] = 255;
                    continue;
                }
                double dz = std::sqrt(1.0 - r2);
                // Light from the upper left, a stripe across the ball that turns.
                double light = 0.25 + 0.75 * std::fmax(0.0, (-dx - dy + dz) / std::sqrt(3.0));
                double along = dx * std::cos(turn) + dy * std::sin(turn);
                bool stripe = std::fabs(along) < 0.22;
                double r = stripe ? 250 : 230;
                double g = stripe ? 220 : 60;
                double b = stripe ? 60 : 40;
                p[0] = (unsigned char)std::fmin(255.0, r * light);
                p[1] = (unsigned char)std::fmin(255.0, g * light);
                p[2] = (unsigned char)std::fmin(255.0, b * light);
            }
        }
        char name[32];
        snprintf(name, sizeof name, "ball%d.png", f);
        // The pixels as a 24-bit surface (bytes R, G, B), saved with the toolkit.
        SDL_Surface* frame = SDL_CreateRGBSurfaceFrom(px.data(), size, size, 24, size * 3,
                                                      SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0x0000FF : 0xFF0000, 0x00FF00,
                                                      SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0xFF0000 : 0x0000FF, 0);
        int status = KOR_SavePNG(frame, (dir + "/" + name).c_str());
        SDL_FreeSurface(frame);
        if (status != 0) {
            fprintf(stderr, "make_ball: cannot write %s/%s\n", dir.c_str(), name);
            fclose(info);
            return 1;
        }
        fprintf(info, "%s %d 255 0 255\n", name, PAUSE_MS);
    }
    return fclose(info) == 0 ? 0 : 1;
}
