// The info-file reader on text in memory: header, frame records with their
// line numbers and inherited fields, and the end of the text respected
// (every text is copied into a heap block of exactly its length, so the
// sanitizers see a read past it).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/video_info.h"

namespace {

struct Rec {
    std::string name;
    int pause, red, green, blue, line;
    bool operator==(const Rec& o) const
    {
        return name == o.name && pause == o.pause && red == o.red && green == o.green && blue == o.blue &&
               line == o.line;
    }
};

std::ostream& operator<<(std::ostream& os, const Rec& r)
{
    return os << "{" << r.name << " " << r.pause << " " << r.red << " " << r.green << " " << r.blue << " @"
              << r.line << "}";
}

struct Read {
    int count, header;
    std::vector<Rec> frames;
};

Read read_text(const std::string& text)
{
    std::unique_ptr<char[]> exact(new char[text.size() ? text.size() : 1]);
    std::copy(text.begin(), text.end(), exact.get());
    KOR_InfoReader r;
    r.start(exact.get(), text.size());
    Read out{r.count, r.header, {}};
    while (r.next()) {
        const KOR_InfoFrame& f = r.frame;
        out.frames.push_back({std::string(f.name), f.pause, f.red, f.green, f.blue, f.line});
    }
    return out;
}

TEST(InfoReader, FramesWithLineNumbersAndInheritedFields)
{
    struct Case {
        const char* what;
        std::string text;
        int count, header;
        std::vector<Rec> frames;
    };
    const std::vector<Case> cases = {
        {"comments and blanks skipped, lines counted",
         "FILES: 2\n# c\n\r\n\na.png 10 1 2 3\n\n b.png 20 -1 0 0", 2, 1,
         {{"a.png", 10, 1, 2, 3, 5}, {"b.png", 20, -1, 0, 0, 7}}},
        {"missing fields keep the previous line's", "FILES:3\na.png 80 255 0 255\nb.png\n  \n", 3, 1,
         {{"a.png", 80, 255, 0, 255, 2}, {"b.png", 80, 255, 0, 255, 3}, {"b.png", 80, 255, 0, 255, 4}}},
        {"a malformed field stops the line", "FILES: 1\na.png 5 x 7 7\n", 1, 1, {{"a.png", 5, 0, 0, 0, 2}}},
        {"name only before any frame line", "FILES: 1\na.png\n", 1, 1, {{"a.png", 0, 0, 0, 0, 2}}},
        {"stops at the declared count", "FILES: 1\na.png 1 1 1 1\nb.png 2 2 2 2\n", 1, 1,
         {{"a.png", 1, 1, 1, 1, 2}}},
        {"a NUL byte ends a line's text", std::string("FILES: 2\na.png 7\0 9 9 9\n\0b.png\nc.png\n", 37), 2, 1,
         {{"a.png", 7, 0, 0, 0, 2}, {"c.png", 7, 0, 0, 0, 4}}},
        {"numbers held at int's limits", "FILES: 1\na 99999999999 -99999999999 0 0\n", 1, 1,
         {{"a", 2147483647, -2147483648, 0, 0, 2}}},
        {"no header count: nothing read", "files: 2\na.png 1 1 1 1\n", 0, 0, {}},
        {"a negative count reads nothing", "FILES: -3\na.png 1 1 1 1\n", -3, 1, {}},
        {"the text ends without a line feed", "FILES: 1\nab", 1, 1, {{"ab", 0, 0, 0, 0, 2}}},
        {"empty text", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = read_text(c.text);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.header, c.header);
        EXPECT_EQ(r.frames, c.frames);
    }
}

TEST(InfoReader, NewReaderAndNullTextGiveNothing)
{
    KOR_InfoReader r;
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.count, 0);
    r.start(NULL, 10);
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.lines, 0);
}

// Image names with and without a region: what is a region, what is a file
// name, and every way a region can be malformed. Each name is copied into a
// heap block of exactly its length, so a read past it is seen.
TEST(InfoReader, ImageNamesSplitIntoFileAndRegion)
{
    const char* kCount = "not four numbers x,y,w,h";
    const char* kXY = "x and y must be 0 or more";
    const char* kWH = "w and h must be 1 or more";
    const char* kSign = "numbers must be plain digits, without a sign";
    struct Case {
        std::string name;
        int rc;
        std::string file;
        int region, x, y, w, h;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"ball.png", 0, "ball.png", 0, 0, 0, 0, 0, nullptr},
        {"sheet.png@0,0,12,12", 0, "sheet.png", 1, 0, 0, 12, 12, nullptr},
        {"sheet.png@48,7,1,1", 0, "sheet.png", 1, 48, 7, 1, 1, nullptr},
        {"sheet.png@007,0,010,1", 0, "sheet.png", 1, 7, 0, 10, 1, nullptr},
        {"a@b.png@1,2,3,4", 0, "a@b.png", 1, 1, 2, 3, 4, nullptr},
        {"@1,2,3,4", 0, "", 1, 1, 2, 3, 4, nullptr},
        {"s@99999999999,0,1,1", 0, "s", 1, 2147483647, 0, 1, 1, nullptr},
        // Not a region: the whole name is a file name.
        {"ball@2x.png", 0, "ball@2x.png", 0, 0, 0, 0, 0, nullptr},
        {"ball.png@", 0, "ball.png@", 0, 0, 0, 0, 0, nullptr},
        {"ball.png@1,2,3,4x", 0, "ball.png@1,2,3,4x", 0, 0, 0, 0, 0, nullptr},
        {"a@1,2,3,4@b", 0, "a@1,2,3,4@b", 0, 0, 0, 0, 0, nullptr},
        {"", 0, "", 0, 0, 0, 0, 0, nullptr},
        // Malformed regions.
        {"s.png@1,2,3", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@1,2,3,4,5", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@1,,3,4", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@,1,2,3,4", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@1,2,3,4,", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@1-2,3,4,5", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@--1,2,3,4", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@,", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@-", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@12", -1, "s.png", 1, 0, 0, 0, 0, kCount},
        {"s.png@-1,0,4,4", -1, "s.png", 1, 0, 0, 0, 0, kXY},
        {"s.png@0,-0,4,4", -1, "s.png", 1, 0, 0, 0, 0, kXY},
        {"s.png@0,0,0,4", -1, "s.png", 1, 0, 0, 0, 0, kWH},
        {"s.png@0,0,4,-4", -1, "s.png", 1, 0, 0, 0, 0, kWH},
        {"s.png@0,0,4,0", -1, "s.png", 1, 0, 0, 0, 0, kWH},
        {"s.png@+1,0,4,4", -1, "s.png", 1, 0, 0, 0, 0, kSign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<char[]> exact(new char[c.name.size() ? c.name.size() : 1]);
        std::copy(c.name.begin(), c.name.end(), exact.get());
        KOR_InfoImage im;
        im.error = "stale";
        EXPECT_EQ(KOR_InfoSplit(std::string_view(exact.get(), c.name.size()), im), c.rc);
        EXPECT_EQ(std::string(im.file), c.file);
        EXPECT_EQ(im.region, c.region);
        EXPECT_EQ(im.x, c.x);
        EXPECT_EQ(im.y, c.y);
        EXPECT_EQ(im.w, c.w);
        EXPECT_EQ(im.h, c.h);
        EXPECT_STREQ(im.error, c.error);
    }
}

}  // namespace
