// Engine start-up and shut-down, run in child processes (a probe program
// linked with the test seams) so that exits and process replacement can be seen.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::Not;
using kor_test::run_program;
using kor_test::RunResult;
using kor_test::StartsWith;

namespace {

const std::string kProbe = std::string(KOR_TEST_BINARY_DIR) + "/probes/kor_engine_probe";
const std::string kProbeMenu = std::string(KOR_TEST_BINARY_DIR) + "/probes/kor_engine_probe_menu";
const std::string kMenuDir = std::string(KOR_TEST_BINARY_DIR) + "/probes/gp2x";

const std::vector<std::string>& kBanner = kor_test::engine_banner();

std::vector<std::string> with_banner(const std::vector<std::string>& rest)
{
    std::vector<std::string> all = kBanner;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

RunResult probe(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::string& program = kProbe)
{
    args.insert(args.begin(), program);
    return run_program(args, env);
}

bool is_sdl12_compat()
{
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}

}  // namespace

TEST(EngineStartup, GenericTargetStartsEverythingInOrder)
{
    RunResult r = probe({"target=0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out), with_banner({
        "*KOR_Engine.initialize: Starting SDL",
        "*KOR_Engine.initialize: Starting SDL_mixer",
        "*KOR_Engine.initialize: Creating main SDL surface",
        "*KOR_Engine.initialize: Starting SDL_ttf",
        "probe: video calls=1 320x200x32 flags=0x40000000",
        "probe: audio calls=1 freq=22050 format=0x8010 channels=2 chunk=1024",
        "probe: joystick opens=0",
        "probe: surface 320x200x32 first pixel 0x0",
        "*KOR_Engine.finalize: KOR_MACHINE_GENERIC: Finalyzing the toolkit",
        "probe: after finalize",
    }));
}

TEST(EngineStartup, UnknownTargetStartsOnlyTheFontLibrary)
{
    RunResult r = probe({"target=1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out), with_banner({
        "*KOR_Engine.initialize: Starting SDL_ttf",
        "probe: video calls=0 0x0x0 flags=0x0",
        "probe: audio calls=0 freq=0 format=0x0 channels=0 chunk=0",
        "probe: joystick opens=0",
        "probe: surface untouched",
        "probe: after finalize",
    }));
}

TEST(EngineStartup, HandheldTargetUsesItsOwnDisplayChunkSizeAndJoystick)
{
    // The configured size and chunk size are ignored; the depth is used;
    // the joystick is opened although input_joy_enabled is 0.
    RunResult r = probe({"target=2", "w=999", "h=777", "bpp=16", "buffer=4096", "joy=0"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out), with_banner({
        "*KOR_Engine.initialize: Starting SDL in KOR_MACHINE_GP2X system",
        "*KOR_Engine.initialize: Starting GP2X SDL_mixer",
        "*KOR_Engine.initialize: Creating main GP2X SDL surface",
        "*KOR_Engine.initialize: Starting SDL_ttf",
        "probe: video calls=1 320x240x16 flags=0x1",
        "probe: audio calls=1 freq=22050 format=0x8010 channels=2 chunk=128",
        "probe: joystick opens=1",
        "probe: surface 320x240x16 first pixel 0x0",
        "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Finalyzing the toolkit",
        "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Exit to console menu",
        // No menu program at the default place on this machine: finalize returns.
        "probe: after finalize",
    }));
}

TEST(EngineStartup, HandheldFinalizeReplacesTheProcessWithTheMenuProgram)
{
    RunResult r = probe({"target=2"}, {}, kProbeMenu);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), 3u);
    // Everything printed before the replacement reaches the pipe, then only
    // the menu program speaks: nothing after finalize is printed.
    EXPECT_EQ(out[out.size() - 3], "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Finalyzing the toolkit");
    EXPECT_EQ(out[out.size() - 2], "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Exit to console menu");
    EXPECT_EQ(out.back(), "gp2xmenu stand-in: cwd=" + kMenuDir + " argc=1 argv0=" + kMenuDir + "/gp2xmenu");
    EXPECT_THAT(r.out, Not(HasSubstr("probe: after finalize")));
}

TEST(EngineStartup, SettingsReachTheLibrariesAsGiven)
{
    struct Case {
        std::vector<std::string> args;
        std::string expected_line;
        size_t line_from_end;
    };
    const std::vector<Case> cases = {
        // Only the low 16 bits of audio_mode reach the mixer.
        {{"mode=0x18010"}, "probe: audio calls=1 freq=22050 format=0x8010 channels=2 chunk=1024", 5},
        {{"freq=11025", "buffer=512", "mode=0x8008"}, "probe: audio calls=1 freq=11025 format=0x8008 channels=2 chunk=512", 5},
        // Only exactly 1 opens the joystick on the generic target.
        {{"joy=2"}, "probe: joystick opens=0", 4},
        {{"joy=1"}, "probe: joystick opens=1", 4},
        {{"w=64", "h=48", "bpp=8"}, "probe: video calls=1 64x48x8 flags=0x40000000", 6},
    };
    for (const Case& c : cases) {
        RunResult r = probe(c.args);
        std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), c.line_from_end) << c.args[0];
        EXPECT_EQ(out[out.size() - c.line_from_end], c.expected_line) << c.args[0];
        EXPECT_EQ(r.status, 0);
    }
}

TEST(EngineStartup, JoystickLineOnlyWhenAskedFor)
{
    RunResult r = probe({"joy=1"});
    std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), kBanner.size() + 2);
    EXPECT_EQ(out[kBanner.size()], "*KOR_Engine.initialize: Starting SDL");
    EXPECT_EQ(out[kBanner.size() + 1], "*KOR_Engine.initialize: Open joystick.");
}

TEST(EngineFailures, SdlThatCannotStartEndsWithStatusOne)
{
    RunResult r = probe({"target=0"}, {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), kBanner.size() + 2) << r.out;
    EXPECT_EQ(out[kBanner.size()], "*KOR_Engine.initialize: Starting SDL");
    const std::string& err = out.back();
    EXPECT_THAT(err, StartsWith("*KOR_Engine.initialize: ERROR starting SDL: ")) << err;
    EXPECT_GT(err.size(), std::string("*KOR_Engine.initialize: ERROR starting SDL: .").size()) << "SDL's reason is missing";
    EXPECT_EQ(err.back(), '.');
}

TEST(EngineFailures, UnknownAudioDriverDiffersBetweenImplementations)
{
    RunResult r = probe({"target=0"}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    std::vector<std::string> out = lines(r.out);
    if (is_sdl12_compat()) {
        // sdl12-compat already fails SDL_Init when the audio driver is unknown.
        EXPECT_EQ(r.status, 1);
        ASSERT_FALSE(out.empty());
        EXPECT_THAT(out.back(), StartsWith("*KOR_Engine.initialize: ERROR starting SDL: "));
    } else {
        // Classic SDL starts, and the mixer reports that it has no sound.
        EXPECT_EQ(r.status, 0);
        ASSERT_GT(out.size(), kBanner.size() + 2);
        EXPECT_EQ(out[kBanner.size() + 1], "*KOR_Engine.initialize: Starting SDL_mixer");
        EXPECT_THAT(out[kBanner.size() + 2], StartsWith("*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: "))
            << out[kBanner.size() + 2];
        EXPECT_EQ(out.back(), "probe: after finalize");
    }
}

TEST(EngineFailures, SeamFailuresGiveTheirLinesAndOutcomes)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> tail;  // the last lines of the output
    };
    const std::vector<Case> cases = {
        {{"ttf_fails"}, 2, {
            "*KOR_Engine.initialize: Starting SDL_ttf",
            "*KOR_Engine.initialize: ERROR starting SDL_ttf - Reason: test seam: TTF_Init fails"}},
        {{"target=1", "ttf_fails"}, 2, {
            "",
            "*KOR_Engine.initialize: Starting SDL_ttf",
            "*KOR_Engine.initialize: ERROR starting SDL_ttf - Reason: test seam: TTF_Init fails"}},
        {{"video_fails"}, 0, {
            "*KOR_Engine.initialize: Creating main SDL surface",
            "*KOR_Engine.initialize: ERROR while creating main SDL Surface. ",
            "*KOR_Engine.initialize: Starting SDL_ttf",
            "probe: video calls=1 320x200x32 flags=0x40000000",
            "probe: audio calls=1 freq=22050 format=0x8010 channels=2 chunk=1024",
            "probe: joystick opens=0",
            "probe: surface null",
            "*KOR_Engine.finalize: KOR_MACHINE_GENERIC: Finalyzing the toolkit",
            "probe: after finalize"}},
        {{"target=2", "video_fails"}, 0, {
            "*KOR_Engine.initialize: Creating main GP2X SDL surface",
            "*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. "}},
        {{"audio_fails"}, 0, {
            "*KOR_Engine.initialize: Starting SDL_mixer",
            "*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: test seam: Mix_OpenAudio fails",
            "*KOR_Engine.initialize: Creating main SDL surface"}},
        {{"target=2", "audio_fails"}, 0, {
            "*KOR_Engine.initialize: Starting GP2X SDL_mixer",
            "*KOR_Engine.initialize: WARNING: Couldn't set GP2X audio mode - Reason: test seam: Mix_OpenAudio fails",
            "*KOR_Engine.initialize: Creating main GP2X SDL surface"}},
    };
    for (const Case& c : cases) {
        std::string name = c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0];
        RunResult r = probe(c.args);
        EXPECT_EQ(r.status, c.status) << name;
        std::vector<std::string> out = lines(r.out);
        // Find the tail's first line and compare from there.
        auto at = std::find(out.begin() + (long)kBanner.size() - (c.tail[0].empty() ? 1 : 0), out.end(), c.tail[0]);
        ASSERT_NE(at, out.end()) << name << "\n" << r.out;
        std::vector<std::string> got(at, std::min(out.end(), at + (long)c.tail.size()));
        EXPECT_EQ(got, c.tail) << name;
        if (c.status != 0) {
            EXPECT_EQ(at + (long)c.tail.size(), out.end()) << name << ": the process must end there";
        }
    }
}

// A whole run of the demo, with its output and screens, is checked by the
// end-to-end tests under tests/e2e.

TEST(EngineLog, QuietLevelsKeepOnlyErrorsAndWarnings)
{
    // Everything the engine prints but its warnings and errors goes at
    // KOR_LOG_ERRORS; nothing at all at KOR_LOG_NONE.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> toolkit_lines;
    };
    const std::vector<Case> cases = {
        {{"log=1"}, 0, {}},
        {{"log=1", "audio_fails", "video_fails"}, 0, {
            "*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: test seam: Mix_OpenAudio fails",
            "*KOR_Engine.initialize: ERROR while creating main SDL Surface. "}},
        {{"log=1", "target=2", "audio_fails"}, 0, {
            "*KOR_Engine.initialize: WARNING: Couldn't set GP2X audio mode - Reason: test seam: Mix_OpenAudio fails"}},
        {{"log=1", "ttf_fails"}, 2, {
            "*KOR_Engine.initialize: ERROR starting SDL_ttf - Reason: test seam: TTF_Init fails"}},
        {{"log=0", "audio_fails", "video_fails"}, 0, {}},
        {{"log=0", "ttf_fails"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        RunResult r = probe(c.args);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> toolkit;
        for (const std::string& l : lines(r.out)) {
            if (l.rfind("probe: ", 0) != 0) toolkit.push_back(l);
        }
        EXPECT_EQ(toolkit, c.toolkit_lines);
    }
}

TEST(EngineSettings, DisplaySettingsSdlCannotTakeAreRefusedAsAFailedDisplay)
{
    // Each refusal is an ERROR line of its own, then the failed display's
    // line; SDL_SetVideoMode is never called and the display stays null.
    struct Case {
        std::vector<std::string> args;
        std::string refusal;  // empty: the display opens
    };
    const std::string bpp_line = "*KOR_Engine.initialize: ERROR video_bpp ";
    const std::vector<Case> cases = {
        {{"bpp=13"}, bpp_line + "13 is not 0, 8, 15, 16, 24 or 32"},
        {{"bpp=-1"}, bpp_line + "-1 is not 0, 8, 15, 16, 24 or 32"},
        {{"bpp=1"}, bpp_line + "1 is not 0, 8, 15, 16, 24 or 32"},
        {{"bpp=33"}, bpp_line + "33 is not 0, 8, 15, 16, 24 or 32"},
        {{"bpp=2147483647"}, bpp_line + "2147483647 is not 0, 8, 15, 16, 24 or 32"},
        {{"target=2", "bpp=13"}, bpp_line + "13 is not 0, 8, 15, 16, 24 or 32"},
        {{"w=0"}, "*KOR_Engine.initialize: ERROR video_res_w 0 is out of range: 1 to 16383 at 32 bits per pixel"},
        {{"w=-5"}, "*KOR_Engine.initialize: ERROR video_res_w -5 is out of range: 1 to 16383 at 32 bits per pixel"},
        {{"w=100000", "h=100000"},
         "*KOR_Engine.initialize: ERROR video_res_w 100000 is out of range: 1 to 16383 at 32 bits per pixel"},
        {{"w=16384", "h=1"}, "*KOR_Engine.initialize: ERROR video_res_w 16384 is out of range: 1 to 16383 at 32 bits per pixel"},
        {{"w=21845", "h=1", "bpp=24"},
         "*KOR_Engine.initialize: ERROR video_res_w 21845 is out of range: 1 to 21844 at 24 bits per pixel"},
        {{"w=32767", "h=1", "bpp=16"},
         "*KOR_Engine.initialize: ERROR video_res_w 32767 is out of range: 1 to 32766 at 16 bits per pixel"},
        {{"w=65533", "h=1", "bpp=8"},
         "*KOR_Engine.initialize: ERROR video_res_w 65533 is out of range: 1 to 65532 at 8 bits per pixel"},
        {{"h=0"}, "*KOR_Engine.initialize: ERROR video_res_h 0 is out of range: 1 to 65535 at 320 pixels of 32 bits"},
        {{"w=1", "h=65536"}, "*KOR_Engine.initialize: ERROR video_res_h 65536 is out of range: 1 to 65535 at 1 pixels of 32 bits"},
        {{"w=16383", "h=40000"},
         "*KOR_Engine.initialize: ERROR video_res_h 40000 is out of range: 1 to 32770 at 16383 pixels of 32 bits"},
        // At the edges, the display opens.
        {{"w=16383", "h=1"}, ""},
        {{"w=32766", "h=1", "bpp=16"}, ""},
        {{"w=65532", "h=1", "bpp=8"}, ""},
        {{"w=1", "h=65535"}, ""},
        {{"bpp=0"}, ""},
        {{"bpp=15"}, ""},
        {{"bpp=24"}, ""},
        {{"target=2", "bpp=0"}, ""},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        RunResult r = probe(c.args);
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> out = lines(r.out);
        bool gp2x = c.args[0] == "target=2";
        const std::string creating = gp2x ? "*KOR_Engine.initialize: Creating main GP2X SDL surface"
                                          : "*KOR_Engine.initialize: Creating main SDL surface";
        auto at = std::find(out.begin(), out.end(), creating);
        ASSERT_NE(at, out.end()) << r.out;
        if (c.refusal.empty()) {
            // SDL is asked; whether this SDL opens a display that large is its
            // own choice (sdl12-compat refuses some), but the toolkit refuses nothing.
            EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) {
                          return l.find("ERROR video_") != std::string::npos;
                      }), 0) << r.out;
            bool called = std::any_of(out.begin(), out.end(), [](const std::string& l) {
                return l.rfind("probe: video calls=1 ", 0) == 0;
            });
            EXPECT_TRUE(called) << r.out;
            continue;
        }
        ASSERT_GE(out.end() - at, 4) << r.out;
        EXPECT_EQ(*(at + 1), c.refusal);
        EXPECT_EQ(*(at + 2), gp2x ? "*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. "
                                  : "*KOR_Engine.initialize: ERROR while creating main SDL Surface. ");
        EXPECT_EQ(*(at + 3), "*KOR_Engine.initialize: Starting SDL_ttf");
        EXPECT_NE(std::find(out.begin(), out.end(), "probe: video calls=0 0x0x0 flags=0x0"), out.end()) << r.out;
        EXPECT_NE(std::find(out.begin(), out.end(), "probe: surface null"), out.end()) << r.out;
    }
}

TEST(EngineSettings, AudioSettingsTheMixerCannotTakeAreRefusedAsAMixerThatDidNotOpen)
{
    // Each refusal is an ERROR line, then the failed mixer's Warning line;
    // Mix_OpenAudio is never called, the game goes on and the process ends
    // normally (no mixer close at exit on a mixer that did not open).
    struct Case {
        std::vector<std::string> args;
        std::string refusal;  // empty: the mixer opens
    };
    const std::string freq = "*KOR_Engine.initialize: ERROR audio_frequency ";
    const std::string mode = "*KOR_Engine.initialize: ERROR audio_mode ";
    const std::string formats = " is none of SDL's formats (AUDIO_U8 0x0008, AUDIO_S8 0x8008, AUDIO_U16LSB 0x0010, "
                                "AUDIO_S16LSB 0x8010, AUDIO_U16MSB 0x1010, AUDIO_S16MSB 0x9010)";
    const std::string buffer = "*KOR_Engine.initialize: ERROR audio_buffer ";
    const std::vector<Case> cases = {
        {{"freq=1"}, freq + "1 is out of range: 8000 to 96000"},
        {{"freq=-1"}, freq + "-1 is out of range: 8000 to 96000"},
        {{"freq=2147483647"}, freq + "2147483647 is out of range: 8000 to 96000"},
        {{"freq=100"}, freq + "100 is out of range: 8000 to 96000"},
        {{"freq=7999"}, freq + "7999 is out of range: 8000 to 96000"},
        {{"freq=96001"}, freq + "96001 is out of range: 8000 to 96000"},
        {{"target=2", "freq=0"}, freq + "0 is out of range: 8000 to 96000"},
        {{"mode=0x8020"}, mode + "0x8020" + formats},
        {{"mode=0xFFFF"}, mode + "0xFFFF" + formats},
        {{"mode=-1"}, mode + "0xFFFF" + formats},
        {{"mode=0"}, mode + "0x0000" + formats},
        {{"buffer=0"}, buffer + "0 is out of range: 16 to 32768"},
        {{"buffer=-5"}, buffer + "-5 is out of range: 16 to 32768"},
        {{"buffer=65536"}, buffer + "65536 is out of range: 16 to 32768"},
        {{"freq=8000"}, ""},
        {{"freq=96000"}, ""},
        {{"buffer=16"}, ""},
        {{"buffer=32768"}, ""},
        {{"mode=0x0008"}, ""},
        {{"mode=0x9010"}, ""},
        {{"mode=0x18010"}, ""},
        // The handheld's chunk size is its own.
        {{"target=2", "buffer=0"}, ""},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        RunResult r = probe(c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> out = lines(r.out);
        const bool gp2x = c.args[0] == "target=2";
        const std::string starting = gp2x ? "*KOR_Engine.initialize: Starting GP2X SDL_mixer"
                                          : "*KOR_Engine.initialize: Starting SDL_mixer";
        auto at = std::find(out.begin(), out.end(), starting);
        ASSERT_NE(at, out.end()) << r.out;
        ASSERT_GE(out.end() - at, 3);
        if (c.refusal.empty()) {
            EXPECT_EQ(at[1].find("ERROR"), std::string::npos) << r.out;
            EXPECT_NE(std::find_if(out.begin(), out.end(), [](const std::string& l) {
                          return l.rfind("probe: audio calls=1 ", 0) == 0;
                      }), out.end()) << r.out;
        } else {
            EXPECT_EQ(at[1], c.refusal);
            EXPECT_EQ(at[2], gp2x ? "*KOR_Engine.initialize: WARNING: Couldn't set GP2X audio mode - Reason: the audio "
                                    "settings are out of range"
                                  : "*KOR_Engine.initialize: Warning: Couldn't set audio mode - Reason: the audio "
                                    "settings are out of range");
            EXPECT_NE(std::find_if(out.begin(), out.end(), [](const std::string& l) {
                          return l.rfind("probe: audio calls=0 ", 0) == 0;
                      }), out.end()) << r.out;
        }
    }
}

TEST(EngineSettings, ASecondInitializeDoesNothingButSaySo)
{
    RunResult r = probe({"twice"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> out = lines(r.out);
    auto ttf = std::find(out.begin(), out.end(), "*KOR_Engine.initialize: Starting SDL_ttf");
    ASSERT_NE(ttf, out.end()) << r.out;
    ASSERT_GE(out.end() - ttf, 3);
    EXPECT_EQ(ttf[1], "*KOR_Engine.initialize: Warning: the engine is already initialized; nothing done");
    EXPECT_EQ(ttf[2], "probe: second initialize left its surface alone");
    // SDL, the mixer and the display were each started once.
    EXPECT_EQ(std::count(out.begin(), out.end(), "*KOR_Engine.initialize: Starting SDL"), 1);
    EXPECT_NE(std::find(out.begin(), out.end(), "probe: audio calls=1 freq=22050 format=0x8010 channels=2 chunk=1024"),
              out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "probe: video calls=1 320x200x32 flags=0x40000000"), out.end());
}
