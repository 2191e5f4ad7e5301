// examples/catch as a game's own test: a run recorded while the program
// plays itself, then replayed twice from the record, on the desktop's and
// the handheld's display. Every replay must draw the recorded run's last
// frame bit for bit and end with its score; the harness options come from
// the frame loop, not from the game.
#include <cstdlib>
#include <ostream>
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
using kor_test::StartsWith;
using kor_test::TempDir;

namespace {

struct Variant {
    const char* name;
    const char* exe;
    const char* display;  // as the record gives it
};

// Prints a variant by its name in test lists and failures (not as bytes,
// which hold the addresses of its strings).
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.name;
}

class CatchReplay : public ::testing::TestWithParam<Variant> {};

// The game keeps what it loaded until the process ends, as the toolkit's
// games do: under the sanitizers its exit is not a leak.
std::vector<std::pair<std::string, std::string>> game_env()
{
    const char* asan = getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", std::string(asan != NULL && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"}};
}

std::string score_line(const std::string& out)
{
    std::smatch m;
    static const std::regex score("catch: score [0-9]+");
    return std::regex_search(out, m, score) ? m.str() : "";
}

}  // namespace

TEST_P(CatchReplay, ReplaysDrawTheRecordedRunsLastFrameBitForBit)
{
    TempDir dir;
    const std::string record = dir.path() + "/run.replay";
    const std::string recorded_shot = dir.path() + "/recorded.png";
    auto recorded = run_program({GetParam().exe, "--autoplay", "--frames", "400", "--fps", "0", "--record", record,
                                 "--screenshot", recorded_shot},
                                game_env());
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    const std::string score = score_line(recorded.out);
    ASSERT_NE(score, "") << recorded.out;
    EXPECT_THAT(recorded.out, Not(HasSubstr("ERROR"))) << recorded.out;
    const std::string want = read_file(recorded_shot);
    ASSERT_FALSE(want.empty());
    const std::string text = read_file(record);
    // The run's flag, its seed and its display.
    EXPECT_TRUE(std::regex_search(text, std::regex("^KOR replay 2\nfps 0\nflags --autoplay\nseed [0-9]+\ndisplay " +
                                                   std::string(GetParam().display) + "\n")))
        << text.substr(0, 120);
    EXPECT_THAT(text, HasSubstr("\nend 400\n"));

    for (int pass = 0; pass < 2; pass++) {
        // No --autoplay: the record brings the run's flags.
        const std::string shot = dir.path() + "/replayed" + std::to_string(pass) + ".png";
        auto replayed =
            run_program({GetParam().exe, "--replay", record, "--fps", "0", "--screenshot", shot}, game_env());
        ASSERT_EQ(replayed.status, 0) << replayed.out;
        EXPECT_EQ(score_line(replayed.out), score) << "pass " << pass;
        EXPECT_TRUE(read_file(shot) == want) << "pass " << pass << ": the replay's last frame differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, CatchReplay,
                         ::testing::Values(Variant{"desktop", KOR_CATCH_EXE, "800x600x32"},
                                           Variant{"handheld", KOR_CATCH_HANDHELD_EXE, "320x240x16"}),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST(CatchHarness, RefusesAMalformedRecordAndAnUnknownArgument)
{
    TempDir dir;
    dir.write("bad.replay", "KOR replay 1\nfps 60\nflags\n10 0 0 0 0\n");  // no end line: cut short
    auto cut = run_program({KOR_CATCH_EXE, "--replay", dir.path() + "/bad.replay"}, game_env());
    EXPECT_EQ(cut.status, 2) << cut.out;
    EXPECT_THAT(cut.out, HasSubstr("*KOR_Replay.load: ERROR replay file '" + dir.path() + "/bad.replay' line 4: no end line"))
        << cut.out;
    auto stray = run_program({KOR_CATCH_EXE, "stray"}, game_env());
    EXPECT_EQ(stray.status, 2) << stray.out;
    EXPECT_THAT(stray.out, HasSubstr("*KOR_Loop.init: ERROR argument 'stray': unknown argument"))
        << stray.out;
}
