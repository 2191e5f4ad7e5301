// Makes the demo's pictures: the logo (800x600 unless a size is given; the
// handheld's data files take 320x240) and the frames and info file of the
// turning spiral. The same inputs always give the same files on one machine
// (the build runs it for the machine it builds for, through the cross build's
// emulator: other architectures may round the logo's shading differently).
//   make-demo-data OUTDIR FONT.ttf [WIDTHxHEIGHT]
// writes OUTDIR/2d/images/corvantis_games_logo.png and
// OUTDIR/2d/sprites/espiral/{info,espiral00.png ...}. The font renders the
// logo's lettering; the demo's own copy of it is made by the build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "support/png_file.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Color {
    double r, g, b;
};

Color mix(Color a, Color b, double t)
{
    if (t < 0) t = 0;
    if (t > 1) t = 1;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

unsigned char byte(double v)
{
    if (v < 0) return 0;
    if (v > 255) return 255;
    return (unsigned char)std::lround(v);
}

// An RGB picture in doubles, written out as 8-bit PNG.
struct Picture {
    int w, h;
    std::vector<Color> px;
    Picture(int w_, int h_, Color c) : w(w_), h(h_), px((size_t)w_ * h_, c) {}
    Color& at(int x, int y) { return px[(size_t)y * w + x]; }
    void blend(int x, int y, Color c, double alpha)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0) return;
        at(x, y) = mix(at(x, y), c, alpha);
    }
    bool save(const std::string& path) const
    {
        std::vector<unsigned char> rgb;
        rgb.reserve(px.size() * 3);
        for (const Color& c : px) {
            rgb.push_back(byte(c.r));
            rgb.push_back(byte(c.g));
            rgb.push_back(byte(c.b));
        }
        return kor_support::write_png(path, w, h, 3, rgb.data());
    }
};

// Fraction of the pixel (x, y) for which inside(px, py) holds, sampled 4x4.
template <typename F>
double coverage(int x, int y, F inside)
{
    int n = 0;
    for (int sy = 0; sy < 4; sy++) {
        for (int sx = 0; sx < 4; sx++) {
            if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) n++;
        }
    }
    return n / 16.0;
}

// Renders text with the font and lays it onto the picture, centred on cx,
// its top at y. Returns false when the text cannot be rendered.
bool lay_text(Picture& pic, TTF_Font* font, const char* text, Color color, int cx, int y)
{
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* s = TTF_RenderText_Blended(font, text, white);
    if (s == NULL) return false;
    int left = cx - s->w / 2;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int row = 0; row < s->h; row++) {
        const Uint32* line = (const Uint32*)((const Uint8*)s->pixels + row * s->pitch);
        for (int col = 0; col < s->w; col++) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(line[col], s->format, &r, &g, &b, &a);
            pic.blend(left + col, y + row, color, a / 255.0);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// The logo, W x H: a dark night-blue backdrop with a soft glow, a ring open
// to the right around a small disc (the emblem), and the studio's name below
// it. Drawn for 800x600 and scaled by k to other sizes (centred).
bool make_logo(const std::string& path, const std::string& font_path, int W, int H)
{
    const double k = std::min(W / 800.0, H / 600.0);
    const double cx = W / 2.0;
    const double ex = cx, ey = H / 2.0 - 85 * k;  // emblem centre
    Picture pic(W, H, {0, 0, 0});
    Color top = {14, 18, 46}, bottom = {2, 3, 12}, glow = {60, 40, 120};
    Color ring_a = {155, 255, 255}, ring_b = {165, 115, 255}, disc = {255, 255, 255};

    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            Color c = mix(top, bottom, (double)y / (H - 1));
            double d = std::hypot(x - ex, y - ey);
            const double spread = 150.0 * k;
            c = mix(c, glow, 0.55 * std::exp(-d * d / (2 * spread * spread)));
            pic.at(x, y) = c;
        }
    }

    const int reach = (int)std::ceil(130 * k);
    for (int y = (int)ey - reach; y < (int)ey + reach; y++) {
        for (int x = (int)ex - reach; x < (int)ex + reach; x++) {
            auto in_ring = [&](double px, double py) {
                double d = std::hypot(px - ex, py - ey);
                double a = std::atan2(py - ey, px - ex);  // 0 points right
                return d >= 92 * k && d <= 118 * k && std::fabs(a) > kPi / 5;
            };
            Color c = mix(ring_a, ring_b, (y + 0.5 - (ey - 118 * k)) / (236.0 * k));
            pic.blend(x, y, c, coverage(x, y, in_ring));
            auto in_disc = [&](double px, double py) { return std::hypot(px - ex - 8 * k, py - ey) <= 38 * k; };
            pic.blend(x, y, disc, coverage(x, y, in_disc));
        }
    }

    TTF_Font* big = TTF_OpenFont(font_path.c_str(), (int)std::lround(64 * k));
    TTF_Font* small = TTF_OpenFont(font_path.c_str(), (int)std::lround(26 * k));
    bool ok = big != NULL && small != NULL;
    const int text_y = (int)std::lround(H / 2.0 + 72 * k), small_y = (int)std::lround(H / 2.0 + 170 * k);
    ok = ok && lay_text(pic, big, "CORVANTIS GAMES", {255, 255, 255}, (int)std::lround(cx), text_y);
    ok = ok && lay_text(pic, small, "presents a KOR toolkit demo", {210, 210, 210}, (int)std::lround(cx), small_y);
    if (big != NULL) TTF_CloseFont(big);
    if (small != NULL) TTF_CloseFont(small);
    if (!ok) {
        fprintf(stderr, "make-demo-data: cannot render the logo's lettering with %s: %s\n",
                font_path.c_str(), TTF_GetError());
        return false;
    }
    return pic.save(path);
}

// One frame of the spiral: two arms winding out from the centre, turned by
// `turn` radians, on the magenta colour key. Pixels are either the key or
// an arm colour, never a blend of both, so no pink fringe shows.
bool make_spiral_frame(const std::string& path, double turn)
{
    const int S = 200;
    const double c = S / 2.0, outer = 96, inner = 6;
    const double arm_gap = 22;  // radial distance from one arm to the other
    Color key = {255, 0, 255};
    Color hot = {255, 250, 150}, cold = {30, 150, 255};
    Picture pic(S, S, key);
    for (int y = 0; y < S; y++) {
        for (int x = 0; x < S; x++) {
            double dx = x + 0.5 - c, dy = y + 0.5 - c;
            double r = std::hypot(dx, dy);
            if (r > outer || r < inner) continue;
            double a = std::atan2(dy, dx) - turn;
            // Position across the arms: whole numbers lie on an arm's centre line.
            double t = r / arm_gap - a / kPi;
            double f = t - std::floor(t);
            if (f < 0.5) pic.at(x, y) = mix(hot, cold, r / outer);
        }
    }
    return pic.save(path);
}

}  // namespace

int main(int argc, char* argv[])
{
    int logo_w = 800, logo_h = 600;
    char rest = 0;
    if ((argc != 3 && argc != 4) ||
        (argc == 4 && (sscanf(argv[3], "%dx%d%c", &logo_w, &logo_h, &rest) != 2 || logo_w < 64 ||
                       logo_h < 48 || logo_w > 4096 || logo_h > 4096))) {
        fprintf(stderr, "usage: make-demo-data OUTDIR FONT.ttf [WIDTHxHEIGHT, 64x48 to 4096x4096]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string out = argv[1], font = argv[2];
    const std::string images = out + "/2d/images", sprite = out + "/2d/sprites/espiral";
    std::error_code ec;
    fs::create_directories(images, ec);
    fs::create_directories(sprite, ec);
    if (!fs::is_directory(images) || !fs::is_directory(sprite)) {
        fprintf(stderr, "make-demo-data: cannot make the directories under %s\n", out.c_str());
        return 1;
    }

    if (TTF_Init() != 0) {
        fprintf(stderr, "make-demo-data: cannot start SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }
    bool ok = make_logo(images + "/corvantis_games_logo.png", font, logo_w, logo_h);
    TTF_Quit();
    if (!ok) return 1;

    // Twelve frames turn the spiral by half a turn, which brings its two
    // arms back onto each other: the loop has no seam.
    const int frames = 12;
    std::string info = "FILES: " + std::to_string(frames) + "\n";
    info += "# A two-armed spiral turning; magenta (255 0 255) is transparent.\n";
    info += "# image  pause_ms  key_red key_green key_blue\n";
    for (int i = 0; i < frames; i++) {
        char name[32];
        snprintf(name, sizeof name, "espiral%02d.png", i);
        if (!make_spiral_frame(sprite + "/" + name, i * kPi / frames)) {
            fprintf(stderr, "make-demo-data: cannot write %s/%s\n", sprite.c_str(), name);
            return 1;
        }
        info += std::string(name) + " 100 255 0 255\n";
    }
    FILE* f = fopen((sprite + "/info").c_str(), "w");
    bool written = f != NULL && fputs(info.c_str(), f) >= 0;
    if (f != NULL && fclose(f) != 0) written = false;
    if (!written) {
        fprintf(stderr, "make-demo-data: cannot write %s/info\n", sprite.c_str());
        return 1;
    }
    return 0;
}
