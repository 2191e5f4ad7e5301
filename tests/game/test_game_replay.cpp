// A frame loop's record file (KOR_Replay): what is no record is refused with
// one line naming the file, the line and what is wrong; files that are too
// large, directories and missing files are refused by name; and what save()
// writes, load() reads back. Records of the second version: the seed, the
// display and the game's options read back as they were written, every
// malformed header line refused with its line, and a record the format
// cannot hold not written.
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game/game_replay.h"
#include "kor_expect.h"
#include "kor_test.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::StartsWith;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

// Loads text as a record file and expects it refused with one line naming
// the file and then reason; r is what the load left.
void expect_refused(const TempDir& d, const std::string& text, const std::string& reason, KOR_Replay& r)
{
    SCOPED_TRACE(reason);
    d.write("r", text);
    StdoutCapture cap;
    EXPECT_EQ(r.load(d.file("r").c_str()), 1);
    const std::vector<std::string> out = lines(cap.finish());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_THAT(out[0], StartsWith("*KOR_Replay.load: ERROR replay file '" + d.file("r") + "' " + reason)) << out[0];
}

}  // namespace

TEST(ReplayFile, WhatIsNoRecordIsRefusedWithALine)
{
    TempDir d;
    const std::string head = "KOR replay 1\nfps 60\nflags\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 0: the file is cut short before its header ends"},
        {"KOR replay 3\n", "line 1: not a KOR replay file"},
        {"KOR replay 1\nfps 61x\nflags\nend 0\n", "line 2: the second line must be 'fps N'"},
        {"KOR replay 1\nfps 2000\nflags\nend 0\n", "line 2: the second line must be 'fps N'"},
        {"KOR replay 1\nfps 60\n# ms\nend 0\n", "line 3: the third line must be 'flags'"},
        {"KOR replay 1\nfps 60\nflags -x\nend 0\n", "line 3: malformed flags"},
        {"KOR replay 1\nfps 60\nflags --a  --b\nend 0\n", "line 3: malformed flags"},
        {head + "10 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 0 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10  0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 g 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "-10 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "4294967296 0 0 0 0\nend 1\n", "line 4: malformed frame line"},
        {head + "10 80000 0 0 0\nend 1\n", "line 4: a button mask names a button above 18"},
        {head + "10 0 0 0 2\nend 1\n", "line 4: quit must be 0 or 1"},
        {head + "10 0 0 0 0\n11 0 0 0 0\n", "line 5: no end line: the file is cut short"},
        {head + "10 0 0 0 0\n11 0 0 0 0", "line 5: the line has no newline"},
        {head + "10 0 0 0 0\nend 2\n", "line 5: the end line's count disagrees"},
        {head + "10 0 0 0 0\nend 1\n12 0 0 0 0\n", "line 6: text after the end line"},
        {head + "end one\n", "line 4: malformed end line"},
    };
    for (const auto& c : cases) {
        KOR_Replay r;
        expect_refused(d, c.first, c.second, r);
        EXPECT_TRUE(r.frames.empty());
    }
    // Larger than the limit (a sparse file), a directory, nothing at all.
    const std::string big = d.file("big");
    d.write("big", "");
    ASSERT_EQ(truncate(big.c_str(), (off_t)KOR_REPLAY_MAX_FILE + 1), 0);
    for (const auto& c : std::vector<std::pair<std::string, std::string>>{
             {big, "larger than 67108864 bytes"}, {d.path(), "a directory"}, {d.file("none"), "No such file"}}) {
        KOR_Replay r;
        StdoutCapture cap;
        EXPECT_EQ(r.load(c.first.c_str()), 1);
        const std::string out = cap.finish();
        EXPECT_THAT(out, HasSubstr("*KOR_Replay.load: ERROR reading replay file '" + c.first + "': " + c.second)) << out;
    }
    // What save() writes, load() reads back.
    KOR_Replay w;
    w.fps = 50;
    w.flags = {"--autoplay", "--hard"};
    w.frames = {{4294967295u, {0x7FFFF, 1, 0x40000, 1}}, {0, {0, 0, 0, 0}}};
    {
        StdoutCapture quiet;
        ASSERT_EQ(w.save(d.file("w").c_str()), 0);
    }
    KOR_Replay back;
    StdoutCapture cap;
    ASSERT_EQ(back.load(d.file("w").c_str()), 0);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{"*KOR_Replay.load: Loaded 2 frames from '" + d.file("w") + "'"}));
    EXPECT_EQ(back.fps, 50);
    EXPECT_EQ(back.flags, w.flags);
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[0].ms, 4294967295u);
    EXPECT_EQ(back.frames[0].input.held, 0x7FFFFu);
    EXPECT_EQ(back.frames[0].input.released, 0x40000u);
    EXPECT_EQ(back.frames[0].input.quit, 1);
}

TEST(ReplayRecord, TheSecondVersionReadsBackWhatWasWritten)
{
    TempDir d;
    KOR_Replay w;
    w.fps = 30;
    w.flags = {"--hard"};
    w.seed = 18446744073709551615ull;
    w.display_w = 320;
    w.display_h = 240;
    w.display_bpp = 16;
    w.options = {{"--depth", "16"}, {"--name", "Ada  Lovelace "}, {"--empty", ""}};
    w.frames = {{1000, {1, 1, 0, 0}}, {1033, {1, 0, 0, 0}}};
    {
        StdoutCapture quiet;
        ASSERT_EQ(w.save(std::string(d.file("r"))), 0);
    }
    EXPECT_EQ(kor_test::read_file(d.file("r")),
              "KOR replay 2\nfps 30\nflags --hard\nseed 18446744073709551615\ndisplay 320x240x16\n"
              "option --depth 16\noption --name Ada  Lovelace \noption --empty \n"
              "# ms held pressed released quit\n1000 1 1 0 0\n1033 1 0 0 0\nend 2\n");
    KOR_Replay r;
    StdoutCapture cap;
    ASSERT_EQ(r.load(std::string(d.file("r"))), 0);
    cap.finish();
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.fps, 30);
    EXPECT_EQ(r.flags, w.flags);
    EXPECT_EQ(r.seed, w.seed);
    EXPECT_EQ(r.display_w, 320);
    EXPECT_EQ(r.display_h, 240);
    EXPECT_EQ(r.display_bpp, 16);
    ASSERT_EQ(r.options.size(), 3u);
    EXPECT_EQ(r.options[1].name, "--name");
    EXPECT_EQ(r.options[1].value, "Ada  Lovelace ");
    EXPECT_EQ(r.options[2].value, "");
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].ms, 1033u);

    // A record of the first version loads with a new record's seed, display and options.
    d.write("old", "KOR replay 1\nfps 60\nflags --a\n5 0 0 0 0\nend 1\n");
    StdoutCapture again;
    ASSERT_EQ(r.load(d.file("old").c_str()), 0);
    again.finish();
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.seed, 0u);
    EXPECT_EQ(r.display_w, 0);
    EXPECT_TRUE(r.options.empty());
    EXPECT_EQ(r.flags, (std::vector<std::string>{"--a"}));
}

TEST(ReplayRecord, MalformedHeaderLinesAreRefusedWithTheirLine)
{
    TempDir d;
    const std::string head = "KOR replay 2\nfps 60\nflags\n";
    const std::string seeded = head + "seed 1\ndisplay 64x48x32\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {head + "end 0\n", "line 4: the fourth line must be 'seed N'"},
        {head + "seed -1\ndisplay 1x1x1\nend 0\n", "line 4: the fourth line must be 'seed N'"},
        {head + "seed 18446744073709551616\ndisplay 1x1x1\nend 0\n", "line 4: the fourth line must be 'seed N'"},
        {head + "seed 1\nend 0\n", "line 5: the fifth line must be 'display WxHxB'"},
        {head + "seed 1\ndisplay 64x48\nend 0\n", "line 5: the fifth line must be 'display WxHxB'"},
        {head + "seed 1\ndisplay 65536x1x8\nend 0\n", "line 5: the fifth line must be 'display WxHxB'"},
        {head + "seed 1\ndisplay 1x1x33\nend 0\n", "line 5: the fifth line must be 'display WxHxB'"},
        {head + "seed 1\ndisplay 1x-1x8\nend 0\n", "line 5: the fifth line must be 'display WxHxB'"},
        {seeded + "option --depth\nend 0\n", "line 6: malformed option line"},
        {seeded + "option depth 16\nend 0\n", "line 6: malformed option line"},
        {seeded + "option --name a\tb\nend 0\n", "line 6: malformed option line"},
        {seeded + "option --a 1\n# c\noption --a 2\nend 0\n", "line 8: the option is named twice"},
        // Options come before the frames.
        {seeded + "10 0 0 0 0\noption --a 1\nend 1\n", "line 7: malformed frame line"},
        {"KOR replay 2\nfps 60\nflags\nseed 1\n", "line 4: the file is cut short before its header ends"},
        {seeded + "10 0 0 0 0\n", "line 6: no end line"},
    };
    for (const auto& c : cases) {
        KOR_Replay r;
        expect_refused(d, c.first, c.second, r);
        EXPECT_TRUE(r.options.empty());
        EXPECT_EQ(r.seed, 0u);
    }
}

TEST(ReplayRecord, WhatTheFormatCannotHoldIsNotWritten)
{
    TempDir d;
    const std::vector<std::pair<std::string, void (*)(KOR_Replay&)>> cases = {
        {"a flag is not '--NAME'", [](KOR_Replay& r) { r.flags = {"--a b"}; }},
        {"an option's value holds a control character", [](KOR_Replay& r) { r.options = {{"--a", "x\ny"}}; }},
        {"an option's name is not '--NAME'", [](KOR_Replay& r) { r.options = {{"a", "1"}}; }},
        {"an option is named twice", [](KOR_Replay& r) { r.options = {{"--a", "1"}, {"--a", "2"}}; }},
        {"the display is not from", [](KOR_Replay& r) { r.display_bpp = 64; }},
        {"the rate is not from 0 to 1000", [](KOR_Replay& r) { r.fps = -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        KOR_Replay r;
        c.second(r);
        StdoutCapture cap;
        EXPECT_EQ(r.save(d.file("bad")), 1);
        EXPECT_THAT(cap.finish(), HasSubstr("*KOR_Replay.save: ERROR writing replay file '" + d.file("bad") + "': " + c.first));
        EXPECT_EQ(kor_test::read_file(d.file("bad")), "") << "nothing written";
    }
}
