// Makes the art and the sound of the catch example: the basket's three
// frames as RGBA images with soft edges (alpha frames), the falling fruit as
// one RGBA sprite sheet of four cells cut by regions in its info file, and a
// short two-note WAV. The same inputs always give the same files.
//   make_catch_data DIR     (built with the KOR tree: target kor_make_catch_data)
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/png_file.h"
#include "support/wav_file.h"

namespace {

const double kPi = 3.14159265358979323846;

// An RGBA picture; paint() covers a pixel with a colour at a coverage 0..1.
struct Picture {
    int w, h;
    std::vector<double> px;  // r, g, b, a per pixel, 0..1
    Picture(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 4, 0.0) {}
    void paint(int x, int y, double r, double g, double b, double cover)
    {
        if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0) return;
        double* p = &px[((size_t)y * w + x) * 4];
        double a = cover + p[3] * (1 - cover);
        if (a <= 0) return;
        p[0] = (r * cover + p[0] * p[3] * (1 - cover)) / a;
        p[1] = (g * cover + p[1] * p[3] * (1 - cover)) / a;
        p[2] = (b * cover + p[2] * p[3] * (1 - cover)) / a;
        p[3] = a;
    }
    bool save(const std::string& path) const
    {
        std::vector<unsigned char> bytes(px.size());
        for (size_t i = 0; i < px.size(); i++) bytes[i] = (unsigned char)std::lround(std::fmin(1.0, px[i]) * 255);
        return kor_support::write_png(path, w, h, 4, bytes.data());
    }
};

// Coverage of a pixel by a shape whose signed distance (negative inside) is d.
double cover(double d)
{
    return std::fmax(0.0, std::fmin(1.0, 0.5 - d));
}

// A basket 48 x 24: a woven bowl with a rim, its weave shifted by `phase`.
Picture basket(int phase)
{
    Picture p(48, 24);
    for (int y = 0; y < 24; y++) {
        for (int x = 0; x < 48; x++) {
            double cx = x + 0.5 - 24, cy = y + 0.5 - 4;
            double bowl = std::hypot(cx / 22.0, cy / 19.0) - 1.0;   // lower half of an ellipse
            double d = std::fmax(bowl * 19.0, 6.0 - (y + 0.5));
            double weave = ((x + phase * 2) / 4 + y / 4) % 2 ? 0.85 : 1.0;
            p.paint(x, y, 0.72 * weave, 0.45 * weave, 0.2 * weave, cover(d));
            double rim = std::fabs(y + 0.5 - 7.0) - 1.5;
            if (std::fabs(cx) < 22.5) p.paint(x, y, 0.9, 0.65, 0.3, cover(rim) * cover(std::fabs(cx) - 22.0));
        }
    }
    return p;
}

// Four 24 x 24 cells of an apple turning: a red disc with a highlight and a
// leaf that swings round its stalk.
Picture fruit_sheet()
{
    Picture p(96, 24);
    for (int cell = 0; cell < 4; cell++) {
        double turn = cell * kPi / 2;
        for (int y = 0; y < 24; y++) {
            for (int x = 0; x < 24; x++) {
                double cx = x + 0.5 - 12, cy = y + 0.5 - 13.5;
                double light = 0.6 + 0.4 * std::fmax(0.0, (-cx - cy) / 10.0);
                p.paint(cell * 24 + x, y, 0.85 * light, 0.1 * light, 0.1 * light, cover(std::hypot(cx, cy) - 9.5));
                double lx = x + 0.5 - (12 + 4 * std::cos(turn)), ly = y + 0.5 - (3.5 + 1.5 * std::sin(turn));
                p.paint(cell * 24 + x, y, 0.2, 0.7, 0.2, cover(std::hypot(lx, ly * 2) - 3.0));
                if (std::fabs(x + 0.5 - 12) < 1 && y < 5) p.paint(cell * 24 + x, y, 0.35, 0.2, 0.1, 1.0);
            }
        }
    }
    return p;
}

bool write_text(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == NULL) return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    mkdir((dir + "/basket").c_str(), 0755);
    mkdir((dir + "/fruit").c_str(), 0755);

    std::string info = "FILES: 3\n# three alpha frames: no colour key\n";
    for (int i = 0; i < 3; i++) {
        std::string name = "basket" + std::to_string(i) + ".png";
        if (!basket(i).save(dir + "/basket/" + name)) return 1;
        info += name + " 150 -1 0 0\n";
    }
    if (!write_text(dir + "/basket/info", info)) return 1;

    if (!fruit_sheet().save(dir + "/fruit/fruit.png")) return 1;
    info = "FILES: 4\n# one sheet, four 24x24 cells\n";
    for (int i = 0; i < 4; i++) info += "fruit.png@" + std::to_string(i * 24) + ",0,24,24 120 -1 0 0\n";
    if (!write_text(dir + "/fruit/info", info)) return 1;

    std::vector<short> ding = kor_support::tone(22050, 60, 880, 6000);
    std::vector<short> high = kor_support::tone(22050, 90, 1320, 6000);
    ding.insert(ding.end(), high.begin(), high.end());
    return kor_support::write_wav(dir + "/ding.wav", 22050, 1, ding) ? 0 : 1;
}
