// A frame loop's record file (KOR_Replay): what is no record is refused with
// one line naming the file, the line and what is wrong; files that are too
// large, directories and missing files are refused by name; and what save()
// writes, load() reads back.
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

TEST(ReplayFile, WhatIsNoRecordIsRefusedWithALine)
{
    TempDir d;
    const std::string head = "KOR replay 1\nfps 60\nflags\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 0: the file is cut short before its header ends"},
        {"KOR replay 2\n", "line 1: not a KOR replay file"},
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
        SCOPED_TRACE(c.second);
        d.write("r", c.first);
        KOR_Replay r;
        StdoutCapture cap;
        EXPECT_EQ(r.load(d.file("r").c_str()), 1);
        const std::vector<std::string> out = lines(cap.finish());
        ASSERT_EQ(out.size(), 1u);
        const std::string want = "*KOR_Replay.load: ERROR replay file '" + d.file("r") + "' " + c.second;
        EXPECT_THAT(out[0], StartsWith(want)) << out[0];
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
