#ifndef KOR_TEST_SPRITE_FIXTURE_H
#define KOR_TEST_SPRITE_FIXTURE_H

// Helpers shared by the frame-set and sprite tests: sprite directories made
// on the fly with real PNG frames, and loading with the log captured.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_sprites.h"

namespace kor_test {
namespace sprites {

using kor_test::Image;
using kor_test::RGB;
using kor_test::StdoutCapture;
using kor_test::TempDir;

const RGB kMagenta = {255, 0, 255};
const RGB kBlack = {0, 0, 0};

struct Loaded {
    int rc;
    std::string out;
};

// Runs init with its log captured.
inline Loaded load(KOR_SpriteBase& set, const std::string& dir)
{
    StdoutCapture cap;
    int rc = set.init(dir.c_str());
    return {rc, cap.finish()};
}

// Writes a solid w x h PNG.
inline void solid_png(const TempDir& d, const std::string& name, int w, int h, RGB c)
{
    Image img(w, h, c);
    img.save_png(d.file(name));
}

// A sprite directory of solid frames: frame i is frame_colour(i), w x h,
// with the given pauses and no colour key; loaded into set.
inline RGB frame_colour(int i)
{
    return {40 + 50 * i, 200 - 30 * i, 90 + 7 * i};
}

inline bool solid_set(const TempDir& d, KOR_SpriteBase& set, const std::vector<int>& pauses, int w = 4,
                      int h = 4)
{
    std::string info = "FILES: " + std::to_string(pauses.size()) + "\n";
    for (size_t i = 0; i < pauses.size(); i++) {
        std::string name = "f" + std::to_string(i) + ".png";
        solid_png(d, name, w, h, frame_colour((int)i));
        info += name + " " + std::to_string(pauses[i]) + " -1 0 0\n";
    }
    d.write("info", info);
    return load(set, d.path()).rc == 0;
}

// Saves the background under a two-frame sprite (a keyed frame, then an
// opaque one), draws it and puts the background back at positions inside
// screen and across each of its edges; the display must come back as it was,
// pixel for pixel, with the key colour in the background (the buffer keeps
// no key). Runs on any display depth.
inline void check_background_restored_everywhere(SDL_Surface* screen)
{
    TempDir d;
    Image frame(12, 10, kMagenta);
    frame.fill_rect(3, 2, 6, 5, {250, 250, 0});
    frame.save_png(d.file("f.png"));
    Image other(12, 10, {0, 0, 250});
    other.save_png(d.file("g.png"));
    d.write("info", "FILES: 2\nf.png 100 255 0 255\ng.png 100 255 0 255\n");
    KOR_SpriteBase set;
    ASSERT_EQ(load(set, d.path()).rc, 0);
    seams::use_virtual_clock(0);

    const int w = screen->w, h = screen->h;
    const int positions[][2] = {{40, 30}, {-5, 30}, {w - 6, 30}, {40, -4}, {40, h - 4}, {-11, -9}, {-400, 70000}};
    const Uint32 magenta = SDL_MapRGB(screen->format, 255, 0, 255);
    for (const auto& p : positions) {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
        seams::set_clock(0);
        kor_test::fill_pattern(screen);
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 2) {
                SDL_Rect r = {(Sint16)x, (Sint16)y, 1, 1};
                SDL_FillRect(screen, &r, magenta);
            }
        }
        std::vector<Uint32> before = kor_test::snapshot(screen);

        KOR_Sprite s;
        s.init(&set, screen);
        s.setSpeed(1.0f);
        s.set(p[0], p[1]);
        s.updateBG();
        s.draw();
        if (p[0] == 40 && p[1] == 30) {
            EXPECT_EQ(kor_test::pixel_at(screen, 43, 32), SDL_MapRGB(screen->format, 250, 250, 0));
            EXPECT_TRUE(kor_test::snapshot(screen) != before) << "the draw changed the target";
        }
        s.clearBG();
        EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen);

        // Moved and drawn with the other frame: still put back exactly.
        s.xadd(3);
        s.yadd(2);
        seams::set_clock(200);
        s.updateBG();
        s.draw();
        EXPECT_EQ(s.getFrame(), 1);
        s.clearBG();
        EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen);
        s.free();
    }
    set.free();
}

// Replaces every "$D" in text with dir.
inline std::string with_dir(std::string text, const std::string& dir)
{
    for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at + dir.size())) {
        text.replace(at, 2, dir);
    }
    return text;
}

// The count lines that open and close a frame-set load.
inline std::string load_line(int n) { return "*KOR_SpriteBase: Load sprite frames: " + std::to_string(n) + ":"; }
inline std::string loaded_line(int n) { return "*KOR_SpriteBase: Sprite frames loaded: " + std::to_string(n); }

// The expected log lines want, with every "$D" replaced by dir.
inline std::vector<std::string> want_lines(const std::vector<std::string>& want, const std::string& dir)
{
    std::vector<std::string> out;
    for (const std::string& l : want) out.push_back(with_dir(l, dir));
    return out;
}

}  // namespace sprites
}  // namespace kor_test

#endif
