// examples/level as a game's own test: it plays itself to its goal, and a
// run recorded at 60 frames a second, its flowers and flag animating, is
// replayed unpaced (--fps 0) drawing every frame of the recording bit for
// bit, without the game setting the map's animation time: the map animates
// by the frame loop's clock.
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"

using kor_test::HasSubstr;
using kor_test::Not;
using kor_test::read_file;
using kor_test::run_program;
using kor_test::TempDir;

namespace {

// The game keeps what it loaded until the process ends, as the toolkit's
// games do: under the sanitizers its exit is not a leak.
std::vector<std::pair<std::string, std::string>> game_env()
{
    const char* asan = getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", std::string(asan != NULL && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"}};
}

std::string goal_frame(const std::string& out)
{
    std::smatch m;
    static const std::regex reached("level: reached the goal in frame ([0-9]+)");
    return std::regex_search(out, m, reached) ? m[1].str() : "";
}

}  // namespace

TEST(LevelExample, PlaysItselfToItsGoal)
{
    auto run = run_program({KOR_LEVEL_EXE, "--autoplay", "--frames", "900", "--fps", "0"}, game_env());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(goal_frame(run.out), "") << run.out;
    EXPECT_THAT(run.out, HasSubstr("level: goal reached, at ")) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("ERROR"))) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("Warning"))) << run.out;
}

TEST(LevelExample, ARunRecordedAt60FpsIsReplayedUnpacedFrameForFrame)
{
    TempDir dir;
    const std::string record = dir.path() + "/run.replay";
    dir.mkdir("recorded");
    // Paced: the frames' times are the clock's, as a player's would be.
    auto recorded = run_program({KOR_LEVEL_EXE, "--autoplay", "--frames", "240", "--fps", "60", "--record", record,
                                 "--screenshot-every", "8", dir.path() + "/recorded"},
                                game_env());
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    for (int pass = 0; pass < 2; pass++) {
        const std::string shots = dir.path() + "/replayed" + std::to_string(pass);
        dir.mkdir("replayed" + std::to_string(pass));
        auto replayed = run_program({KOR_LEVEL_EXE, "--replay", record, "--fps", "0", "--screenshot-every", "8", shots},
                                    game_env());
        ASSERT_EQ(replayed.status, 0) << replayed.out;
        int compared = 0;
        for (int frame = 0; frame < 240; frame += 8) {
            char name[32];
            snprintf(name, sizeof name, "/frame%06d.png", frame);
            const std::string want = read_file(dir.path() + "/recorded" + name);
            ASSERT_FALSE(want.empty()) << "frame " << frame << " was not saved";
            EXPECT_TRUE(read_file(shots + name) == want) << "pass " << pass << ": frame " << frame << " differs";
            compared++;
        }
        EXPECT_EQ(compared, 30);
    }
}
