#ifndef KOR_BENCH_SCENE_ART_H
#define KOR_BENCH_SCENE_ART_H

// The pictures and the motion every benchmark of the sprite scene uses, the
// same in kor-bench (SDL 1.2) and kor-bench-sdl2 (SDL2); bench/scene_pygame.py
// computes the same. Depends on nothing but the C and C++ libraries.

#include <cmath>
#include <cstdio>
#include <vector>

namespace kor_scene {

// A display given as WIDTHxHEIGHTxBPP (--kor_display): sides 64 to 8192, 16
// or 32 bits, or 24 when with_24 is true (kor-bench's SDL 1.2 displays; the
// SDL2 scene has no 3-byte frame buffer). False, leaving w, h and bpp as
// they were, for anything else.
inline bool parse_display(const char* text, int& w, int& h, int& bpp, bool with_24 = false)
{
    int pw = 0, ph = 0, pbpp = 0;
    char end = 0;
    if (sscanf(text, "%dx%dx%d%c", &pw, &ph, &pbpp, &end) != 3 || pw < 64 || ph < 64 || pw > 8192 || ph > 8192 ||
        (pbpp != 16 && pbpp != 32 && !(with_24 && pbpp == 24))) {
        return false;
    }
    w = pw;
    h = ph;
    bpp = pbpp;
    return true;
}

// The key colour of every frame.
const int kKeyR = 255, kKeyG = 0, kKeyB = 255;

// The scene's sprites: kFrames frames of kSize x kSize, each shown kPause ms.
const int kSize = 32, kFrames = 4, kPause = 40;

// A disc covering about two thirds of a size x size square in varied colours
// (never the key colour), the key colour around it, as RGB bytes; seed
// varies the colours, never the shape, so every frame blits at the same cost.
inline std::vector<unsigned char> disc_pixels(int size, int seed)
{
    std::vector<unsigned char> rgb((size_t)size * size * 3);
    // pi r^2 = 2/3 size^2
    double r = size * 0.4607, c = (size - 1) / 2.0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned char* p = &rgb[((size_t)y * size + x) * 3];
            double dx = x - c, dy = y - c;
            if (dx * dx + dy * dy > r * r) {
                p[0] = kKeyR; p[1] = kKeyG; p[2] = kKeyB;
            } else {
                p[0] = (unsigned char)((x * 5 + y * 3 + seed) % 200);
                p[1] = (unsigned char)((x * 3 + y * 7 + seed * 3) & 0xFF);
                p[2] = (unsigned char)((x + y * 11 + seed * 7) & 0xFF);
            }
        }
    }
    return rgb;
}

// A figure as artists paint it, as RGBA bytes: a disc a little smaller than
// the keyed one in varied colours with an edge that fades out over about
// two pixels, over a soft black shadow (alpha up to 96) offset down and to
// the right; transparent elsewhere. Most pixels are fully transparent or
// fully opaque, a ring of them translucent, as in real art. seed varies the
// colours, never the shape or the alpha.
inline std::vector<unsigned char> soft_pixels(int size, int seed)
{
    std::vector<unsigned char> rgba((size_t)size * size * 4);
    double r = size * 0.38, c = (size - 1) / 2.0 - size * 0.06, shadow = size * 0.1;
    auto coverage = [](double d, double radius, double edge) {
        double v = (radius - d) / edge + 0.5;
        return v < 0 ? 0.0 : v > 1 ? 1.0 : v;
    };
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            unsigned char* p = &rgba[((size_t)y * size + x) * 4];
            double dx = x - c, dy = y - c, sx = dx - shadow, sy = dy - shadow;
            double fig = coverage(sqrt(dx * dx + dy * dy), r, 2.0);
            double shade = 96.0 / 255.0 * coverage(sqrt(sx * sx + sy * sy), r, 4.0);
            double a = fig + shade * (1 - fig);
            int alpha = (int)(a * 255 + 0.5);
            double k = a > 0 ? fig / a : 0;  // the figure's share of the colour; the shadow is black
            p[0] = (unsigned char)(k * ((x * 5 + y * 3 + seed) % 200) + 0.5);
            p[1] = (unsigned char)(k * ((x * 3 + y * 7 + seed * 3) & 0xFF) + 0.5);
            p[2] = (unsigned char)(k * ((x + y * 11 + seed * 7) & 0xFF) + 0.5);
            p[3] = (unsigned char)alpha;
            if (alpha == 0) p[0] = p[1] = p[2] = 0;
        }
    }
    return rgba;
}

// One sprite's place and velocity. The start of sprite i on a w x h display
// comes from a fixed sequence, so every version of the scene moves the same
// sprites the same way; each step moves it and bounces it off the edges, so
// that it stays wholly on the display.
struct Mover {
    int x, y, vx, vy;

    void step(int w, int h)
    {
        x += vx;
        y += vy;
        if (x < 0 || x > w - kSize) { vx = -vx; x += 2 * vx; }
        if (y < 0 || y > h - kSize) { vy = -vy; y += 2 * vy; }
    }
};

// A hand-written animation's state: the frame shown and when it changed.
// step() moves to the next frame once more than kPause ms have passed.
struct Animation {
    int frame;
    unsigned int last;

    void step(unsigned int now)
    {
        if (now - last > (unsigned int)kPause) {
            frame = (frame + 1) % kFrames;
            last = now;
        }
    }
};

inline std::vector<Mover> movers(int count, int w, int h)
{
    std::vector<Mover> out((size_t)count);
    unsigned int seed = 12345;
    auto next = [&seed](unsigned int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % n);
    };
    for (Mover& m : out) {
        m.x = next((unsigned int)(w - kSize + 1));
        m.y = next((unsigned int)(h - kSize + 1));
        m.vx = next(2) ? 1 + next(3) : -1 - next(3);
        m.vy = next(2) ? 1 + next(3) : -1 - next(3);
    }
    return out;
}

// The background's pixel at (x, y) as RGB: bands that change along both axes.
inline void background_rgb(int x, int y, int& r, int& g, int& b)
{
    r = (x / 4 * 7) & 0xFF;
    g = (y / 4 * 5) & 0xFF;
    b = ((x + y) / 8 * 3) & 0xFF;
}

}  // namespace kor_scene

#endif
