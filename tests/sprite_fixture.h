#ifndef KOR_TEST_SPRITE_FIXTURE_H
#define KOR_TEST_SPRITE_FIXTURE_H

// Helpers shared by the frame-set and sprite tests: sprite directories made
// on the fly with real PNG frames, and loading with the log captured.

#include <string>
#include <vector>

#include "kor_test.h"
#include "video/video_sprites.h"

namespace sprite_fixture {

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

}  // namespace sprite_fixture

#endif
