#ifndef KOR_BENCH_PRESENT_CASES_H
#define KOR_BENCH_PRESENT_CASES_H

// The presents kor-bench (bench_present.cpp) and kor-bench-sdl2 measure:
// a 320x240 game frame scaled onto the display, by case number (the
// benchmarks' argument).

namespace kor_present {

struct PresentCase {
    int bpp;          // of the frame and the display
    int fx, fy;       // the factors
    int rects;        // 0: the whole frame; else the sprite scene's dirty rectangles, this many
};

const int kLogicalW = 320, kLogicalH = 240;

const PresentCase kCases[] = {
    {16, 2, 2, 0},    // 0: 320x240x16 -> 640x480
    {16, 3, 3, 0},    // 1: -> 960x720
    {32, 4, 4, 0},    // 2: 320x240x32 -> 1280x960
    {16, 1, 2, 0},    // 3: 320x240x16 -> 320x480, tall pixels
    {16, 2, 2, 50},   // 4: 50 sprites' rectangles, 2x
};
const int kCaseCount = (int)(sizeof kCases / sizeof kCases[0]);

}  // namespace kor_present

#endif
