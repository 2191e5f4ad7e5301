// The README's first game, compiled from README.md by the build, run
// headless with the capture library: a virtual clock that only its
// SDL_Delay moves (the frame loop's pacing), and a log of every blit onto
// the display. The ball's frames have different widths, so the log shows
// which frame each draw showed: at speed 1.0 a frame stays for its pause
// (100 ms, seven frames of 16.7 ms), not for one draw. A game in the frame
// loop is quiet: it writes no line when nothing fails.
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "preload.h"

using kor_test::Image;
using kor_test::TempDir;

namespace {

const int kFrames = 4;

// Frame i of the ball is 10 + 2i pixels square.
int frame_width(int i)
{
    return 10 + 2 * i;
}

}  // namespace

TEST(ReadmeGame, RunsAndItsBallStepsAtTheFramesPace)
{
    TempDir dir;
    const std::string font = kor_test::read_file(kor_test::freesans_path());
    ASSERT_FALSE(font.empty()) << kor_test::freesans_path();
    dir.write("fonts/FreeSans.ttf", font);
    dir.mkdir("sprites");
    for (int i = 0; i < kFrames; i++) {
        const std::string name = "sprites/ball" + std::to_string(i) + ".png";
        ASSERT_TRUE(Image(frame_width(i), frame_width(i), {200, 50 * i, 30}).save_png(dir.file(name)));
    }

    std::vector<std::pair<std::string, std::string>> env = {
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LD_PRELOAD", KOR_CAPTURE_LIB},
        {"KOR_CAPTURE_DIR", dir.file("capture")},
        {"KOR_CAPTURE_CLOCK", "0"},
    };
    const std::string asan = kor_test::preload_asan_options();
    if (!asan.empty()) env.push_back({"ASAN_OPTIONS", asan});
    dir.mkdir("capture");
    kor_test::RunResult run = kor_test::run_program({KOR_README_GAME, "--frames", "150"}, env, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    // A game in the frame loop prints its start-up lines, the loop's seed
    // last, and from its first frame on only ERROR and Warning lines.
    const size_t seed = run.out.find("*KOR_Loop.init: seed ");
    ASSERT_NE(seed, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\n', seed) + 1, run.out.size()) << run.out;
    EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << run.out;

    // The ball's blits at y 200, in order, as frame indexes; the text's at 20,20.
    std::ifstream events(dir.file("capture/events"));
    const std::regex blit("blit ([0-9]+)x([0-9]+) at (-?[0-9]+),(-?[0-9]+)");
    std::vector<int> shown;
    int texts = 0, flips = 0;
    for (std::string line; std::getline(events, line);) {
        std::smatch m;
        if (line.rfind("flip ", 0) == 0) flips++;
        if (!std::regex_match(line, m, blit)) continue;
        const int w = std::stoi(m[1]), x = std::stoi(m[3]), y = std::stoi(m[4]);
        if (x == 20 && y == 20) {
            texts++;
            continue;
        }
        ASSERT_EQ(y, 200) << line;
        ASSERT_EQ(x, 4 * (int)shown.size()) << line;
        const int frame = (w - 10) / 2;
        ASSERT_TRUE(frame >= 0 && frame < kFrames && frame_width(frame) == w) << line;
        shown.push_back(frame);
    }
    ASSERT_EQ(shown.size(), 150u);
    EXPECT_EQ(texts, 150);
    EXPECT_EQ(flips, 150);

    // Every frame after the first stays for its pause: more than 100 ms, so
    // seven 16 ms passes; the frames follow in order.
    std::vector<int> runs;
    for (size_t i = 0; i < shown.size(); i++) {
        if (i == 0 || shown[i] != shown[i - 1]) {
            if (i > 0) {
                EXPECT_EQ(shown[i], (shown[i - 1] + 1) % kFrames) << "draw " << i;
            }
            runs.push_back(1);
        } else {
            runs.back()++;
        }
    }
    ASSERT_GE(runs.size(), 15u) << "the ball does not animate";
    for (size_t r = 1; r + 1 < runs.size(); r++) EXPECT_EQ(runs[r], 7) << "frame run " << r;
}
