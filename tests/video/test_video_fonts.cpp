// TrueType fonts: loading with its log lines and statuses, and text drawn
// onto a 32-bit headless display, checked pixel by pixel against the box
// the text takes at the size it was loaded with.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "video/video_fonts.h"

using kor_test::freesans_path;
using kor_test::lines;
using kor_test::RGB;
using kor_test::rgb_at;
using kor_test::StartsWith;
using kor_test::StdoutCapture;
using kor_test::TempDir;

namespace {

const RGB kBlack = {0, 0, 0};
const RGB kFill = {12, 34, 56};

SDL_Color sdl_colour(RGB c)
{
    SDL_Color s;
    s.r = (Uint8)c.r;
    s.g = (Uint8)c.g;
    s.b = (Uint8)c.b;
    s.unused = 0;
    return s;
}

std::string loaded_line(const std::string& file)
{
    return "*KOR_Font.LoadTTF: Loaded the TTF file: '" + file + "'";
}
std::string missing_line(const std::string& file)
{
    return "*KOR_Font.LoadTTF: ERROR Loading the TTF file: '" + file + "'";
}
// The reason line after it.
const std::string kNoSuchFile = "*KOR_Font.LoadTTF: Reason: No such file or directory";
// Both, as one text.
std::string missing_lines(const std::string& file)
{
    return missing_line(file) + "\n" + kNoSuchFile;
}
std::string not_a_font_line(const std::string& file)
{
    return "*KOR_Font.LoadTTF: ERROR opening the TTF file: '" + file + "' - Reason: Couldn't load font file";
}
std::string reason_line(const std::string& file, const std::string& reason)
{
    return "*KOR_Font.LoadTTF: ERROR opening the TTF file: '" + file + "' - Reason: " + reason;
}
// The line of a text SDL_ttf cannot render, up to SDL's reason.
std::string render_error_prefix(size_t length)
{
    return "*KOR_Font.draw: ERROR rendering a text of " + std::to_string(length) + " characters: ";
}
std::string draw_line(int x, int y)
{
    return "*KOR_Surface.draw: x=" + std::to_string(x) + ", y=" + std::to_string(y);
}
const char* kNoFontLine = "*KOR_Font.draw: ERROR drawing. A font was not loaded previously";

// How the pixels that differ from the fill lie with respect to the text's
// box: exactly the text colour, between fill and colour (smoothed edges),
// or anything else.
struct Drawn {
    int outside = 0;
    int exact = 0;
    int between = 0;
    int other = 0;
};
std::ostream& operator<<(std::ostream& os, const Drawn& d)
{
    return os << "{outside " << d.outside << ", exact " << d.exact << ", between " << d.between << ", other "
              << d.other << "}";
}

// A blend of a and b; sdl12-compat's blend may round one step past either end.
bool between(int v, int a, int b) { return v >= std::min(a, b) - 1 && v <= std::max(a, b) + 1; }

Drawn look(SDL_Surface* t, SDL_Rect box, RGB fill, RGB colour)
{
    Drawn d;
    for (int y = 0; y < t->h; y++) {
        for (int x = 0; x < t->w; x++) {
            RGB c = rgb_at(t, x, y);
            if (c == fill) continue;
            bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
            if (!inside) d.outside++;
            else if (c == colour) d.exact++;
            else if (between(c.r, fill.r, colour.r) && between(c.g, fill.g, colour.g) && between(c.b, fill.b, colour.b))
                d.between++;
            else d.other++;
        }
    }
    return d;
}

class Font : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->format->BitsPerPixel, 32);
        measure = TTF_OpenFont(freesans_path().c_str(), 20);
        ASSERT_NE(measure, nullptr) << freesans_path() << ": " << SDL_GetError();
        not_a_font = dir.write("notes.ttf", "this is text, not a font\n");
    }
    void TearDown() override
    {
        if (measure != NULL) TTF_CloseFont(measure);
    }

    // The box that text takes at (x, y) in FreeSans at size 20.
    SDL_Rect box(const std::string& text, int x, int y)
    {
        int w = 0, h = 0;
        TTF_SizeText(measure, text.c_str(), &w, &h);
        SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
        return r;
    }

    // A FreeSans font at size 20, loaded quietly.
    void load(KOR_Font& f)
    {
        StdoutCapture cap;
        ASSERT_EQ(f.LoadTTF(freesans_path(), 20), 0);
        ASSERT_EQ(cap.finish(), loaded_line(freesans_path()) + "\n");
    }

    SDL_Surface* screen = nullptr;
    TTF_Font* measure = nullptr;
    TempDir dir;
    std::string not_a_font;
};

}  // namespace

TEST_F(Font, LoadTtfReportsEachKindOfFile)
{
    struct Case {
        std::string file;
        int size;
        int status;
        std::string line;
    };
    const std::string missing = dir.file("missing.ttf");
    const std::string empty = dir.write("empty.ttf", "");
    const std::string folder = dir.mkdir("folder.ttf");
    const std::string too_big = "*KOR_Font.LoadTTF: ERROR opening the TTF file: '" + freesans_path() +
                                "' - Reason: Couldn't set font size";
    const std::vector<Case> cases = {
        {freesans_path(), 20, 0, loaded_line(freesans_path())},
        {missing, 20, 1, missing_lines(missing)},
        {"", 20, 1, missing_lines("")},
        {not_a_font, 20, 1, not_a_font_line(not_a_font)},
        {empty, 20, 1, not_a_font_line(empty)},
        // Only regular files are read.
        {folder, 20, 1, reason_line(folder, "not a regular file")},
        {"/dev/null", 20, 1, reason_line("/dev/null", "not a regular file")},
        // Sizes of 0 and below, and sizes FreeType cannot set, are refused;
        // the others open.
        {freesans_path(), 100000, 1, too_big},
        {freesans_path(), 0, 1, reason_line(freesans_path(), "point size 0 is not above 0")},
        {freesans_path(), -5, 1, reason_line(freesans_path(), "point size -5 is not above 0")},
        {freesans_path(), INT_MIN, 1, reason_line(freesans_path(), "point size -2147483648 is not above 0")},
        {missing, 0, 1, missing_lines(missing)},
        {freesans_path(), 20000, 0, loaded_line(freesans_path())},
    };
    for (const Case& c : cases) {
        KOR_Font f;
        StdoutCapture cap;
        int status = f.LoadTTF(c.file, c.size);
        std::string out = cap.finish();
        EXPECT_EQ(status, c.status) << c.file;
        EXPECT_EQ(out, c.line + "\n");
        // The record's own file name and size are not written.
        EXPECT_EQ(f.filename, "");
        EXPECT_EQ(f.size, 0);
        f.free();
    }
}

TEST_F(Font, LoadTtfWithoutArgumentsUsesTheFieldsAndAlwaysReturnsZero)
{
    struct Case {
        std::string file;
        std::string line;
        bool draws;
    };
    const std::string missing = dir.file("missing.ttf");
    const std::vector<Case> cases = {
        {missing, missing_lines(missing), false},
        {not_a_font, not_a_font_line(not_a_font), false},
        {freesans_path(), loaded_line(freesans_path()), true},
    };
    for (const Case& c : cases) {
        KOR_Font f;
        f.filename = c.file;
        f.size = 20;
        f.color = sdl_colour({255, 255, 255});
        kor_test::fill(screen, kBlack);
        StdoutCapture cap;
        int status = f.LoadTTF();
        f.draw("Hello", screen, 7, 9);
        std::string out = cap.finish();
        EXPECT_EQ(status, 0) << c.file;
        EXPECT_EQ(out, c.line + "\n" + draw_line(7, 9) + "\n");
        Drawn d = look(screen, box("Hello", 7, 9), kBlack, {255, 255, 255});
        EXPECT_EQ(d.exact > 0, c.draws) << c.file << " " << d;
        EXPECT_EQ(d.outside, 0) << c.file;
        f.free();
    }
}

TEST_F(Font, ConstructorWithFileAndSizeLoadsThem)
{
    KOR_Font empty;
    EXPECT_EQ(empty.filename, "");
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.mode, TEXT_NONE);
    EXPECT_EQ(empty.x, 0);
    EXPECT_EQ(empty.y, 0);
    EXPECT_EQ(empty.color.r + empty.color.g + empty.color.b + empty.color.unused, 0);

    const std::string missing = dir.file("missing.ttf");
    StdoutCapture cap;
    KOR_Font good(freesans_path(), 20);
    KOR_Font bad(missing, 20);
    good.color = sdl_colour({255, 255, 255});
    good.x = 40;
    good.y = 50;
    bad.x = 1;
    bad.y = 2;
    kor_test::fill(screen, kBlack);
    good.draw("Hello", screen);
    bad.draw("Hello", screen);
    std::string out = cap.finish();
    EXPECT_EQ(good.filename, freesans_path());
    EXPECT_EQ(good.size, 20);
    EXPECT_EQ(bad.filename, missing);
    EXPECT_EQ(lines(out), (std::vector<std::string>{
        loaded_line(freesans_path()),
        missing_line(missing),
        kNoSuchFile,
        draw_line(40, 50),
        kNoFontLine,
        draw_line(1, 2),
    }));
    Drawn d = look(screen, box("Hello", 40, 50), kBlack, {255, 255, 255});
    EXPECT_GT(d.exact, 0) << d;
    EXPECT_EQ(d.outside, 0) << d;
    good.free();
    bad.free();
}

TEST_F(Font, TextLandsInItsBoxInItsColour)
{
    struct Case {
        const char* name;
        int mode;
        RGB colour;
        RGB fill;
        bool smoothed;
    };
    const std::vector<Case> cases = {
        {"blended white on black", TEXT_BLENDED, {255, 255, 255}, kBlack, true},
        {"blended red on a fill", TEXT_BLENDED, {255, 0, 0}, kFill, true},
        {"solid white on black", TEXT_NONE, {255, 255, 255}, kBlack, false},
        {"solid colour on a fill", TEXT_NONE, {200, 40, 90}, kFill, false},
    };
    KOR_Font f;
    load(f);
    for (const Case& c : cases) {
        f.mode = c.mode;
        f.color = sdl_colour(c.colour);
        kor_test::fill(screen, c.fill);
        StdoutCapture cap;
        f.draw("Hello, World", screen, 30, 40);
        EXPECT_EQ(cap.finish(), draw_line(30, 40) + "\n") << c.name;
        Drawn d = look(screen, box("Hello, World", 30, 40), c.fill, c.colour);
        EXPECT_EQ(d.outside, 0) << c.name << " " << d;
        EXPECT_EQ(d.other, 0) << c.name << " " << d;
        EXPECT_GT(d.exact, 20) << c.name << " " << d;
        if (c.smoothed) EXPECT_GT(d.between, 0) << c.name << " " << d;
        else EXPECT_EQ(d.between, 0) << c.name << " " << d;
    }
    f.free();
}

TEST_F(Font, TextIsLatin1)
{
    // The bytes of a UTF-8 e-acute are two Latin-1 letters: the text is as
    // wide as both, wider than the one letter UTF-8 would make of it.
    const std::string text = "\xc3\xa9";
    int latin1_w = 0, utf8_w = 0, h = 0;
    TTF_SizeText(measure, text.c_str(), &latin1_w, &h);
    TTF_SizeUTF8(measure, text.c_str(), &utf8_w, &h);
    ASSERT_GT(latin1_w, utf8_w);
    KOR_Font f;
    load(f);
    f.mode = TEXT_NONE;
    f.color = sdl_colour({255, 255, 255});
    kor_test::fill(screen, kBlack);
    StdoutCapture cap;
    f.draw(text, screen, 10, 10);
    cap.finish();
    Drawn d = look(screen, box(text, 10, 10), kBlack, {255, 255, 255});
    EXPECT_EQ(d.outside, 0) << d;
    int rightmost = -1;
    for (int y = 10; y < 10 + h; y++)
        for (int x = 10; x < 10 + latin1_w; x++)
            if (rgb_at(screen, x, y) != kBlack) rightmost = std::max(rightmost, x - 10);
    EXPECT_GE(rightmost, utf8_w) << "the second letter is missing";
    f.free();
}

TEST_F(Font, TextIsClippedAtTheTargetsEdges)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    f.color = sdl_colour({255, 255, 255});
    SDL_Rect full = box("Hello", 0, 0);
    const std::vector<std::pair<int, int>> places = {
        {-full.w / 2, -full.h / 2}, {screen->w - full.w / 2, screen->h - full.h / 2}, {70000, 0}, {0, -70000}};
    for (const auto& p : places) {
        kor_test::fill(screen, kBlack);
        StdoutCapture cap;
        f.draw("Hello", screen, p.first, p.second);
        EXPECT_EQ(cap.finish(), draw_line(p.first, p.second) + "\n");
        // The part of the text's box that lies on the target.
        long long x0 = std::max(0LL, (long long)p.first), y0 = std::max(0LL, (long long)p.second);
        long long x1 = std::min((long long)screen->w, (long long)p.first + full.w);
        long long y1 = std::min((long long)screen->h, (long long)p.second + full.h);
        SDL_Rect visible = {0, 0, 0, 0};
        if (x1 > x0 && y1 > y0) visible = {(Sint16)x0, (Sint16)y0, (Uint16)(x1 - x0), (Uint16)(y1 - y0)};
        Drawn d = look(screen, visible, kBlack, {255, 255, 255});
        EXPECT_EQ(d.outside, 0) << p.first << ", " << p.second << " " << d;
        EXPECT_EQ(d.other, 0) << p.first << ", " << p.second << " " << d;
        EXPECT_EQ(d.exact + d.between > 0, visible.w > 0) << p.first << ", " << p.second << " " << d;
    }
    f.free();
}

TEST_F(Font, PositionAndColourChangesTakeEffectOnTheNextDraw)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    // Moves and recolours the font, draws at its own position, and checks
    // that exactly that position and colour came out.
    auto draw_at = [&](int x, int y, RGB colour) {
        f.x = x;
        f.y = y;
        f.color = sdl_colour(colour);
        kor_test::fill(screen, kBlack);
        StdoutCapture cap;
        f.draw("Hello", screen);
        EXPECT_EQ(cap.finish(), draw_line(x, y) + "\n");
        Drawn d = look(screen, box("Hello", x, y), kBlack, colour);
        EXPECT_EQ(d.outside, 0) << d;
        EXPECT_EQ(d.other, 0) << d;
        EXPECT_GT(d.exact, 0) << d;
    };
    draw_at(10, 20, {255, 255, 255});
    draw_at(200, 150, {0, 255, 0});

    // Switching to solid takes effect too: no smoothed pixels any more.
    f.mode = TEXT_NONE;
    kor_test::fill(screen, kBlack);
    StdoutCapture third;
    f.draw("Hello", screen);
    third.finish();
    Drawn d3 = look(screen, box("Hello", 200, 150), kBlack, {0, 255, 0});
    EXPECT_EQ(d3.between, 0) << d3;
    EXPECT_GT(d3.exact, 0) << d3;
    f.free();
}

TEST_F(Font, NothingIsDrawnWithoutAFontAModeOrAText)
{
    enum Font { LOADED, NEVER_LOADED, FREED, FAILED_LOAD };
    struct Case {
        const char* name;
        Font font;
        int mode;
        std::string text;
        bool own_position;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {"mode 3", LOADED, 3, "Hello", false, {draw_line(5, 6)}},
        {"mode -1", LOADED, -1, "Hello", false, {draw_line(5, 6)}},
        {"empty text, solid", LOADED, TEXT_NONE, "", false, {draw_line(5, 6)}},
        {"empty text, blended", LOADED, TEXT_BLENDED, "", true, {draw_line(3, 4)}},
        {"no font", NEVER_LOADED, TEXT_BLENDED, "Hello", false, {draw_line(5, 6)}},
        {"no font, at the font's place", NEVER_LOADED, TEXT_BLENDED, "Hello", true, {kNoFontLine, draw_line(3, 4)}},
        {"no font, empty text", NEVER_LOADED, TEXT_NONE, "", true, {kNoFontLine, draw_line(3, 4)}},
        {"no font, shaded", NEVER_LOADED, TEXT_SHADED, "Hello", false, {draw_line(5, 6)}},
        {"empty text, shaded", LOADED, TEXT_SHADED, "", false, {draw_line(5, 6)}},
        {"freed font", FREED, TEXT_NONE, "Hello", true, {kNoFontLine, draw_line(3, 4)}},
        {"freed font, positioned", FREED, TEXT_NONE, "Hello", false, {draw_line(5, 6)}},
        {"file that is no font", FAILED_LOAD, TEXT_BLENDED, "Hello", true, {kNoFontLine, draw_line(3, 4)}},
    };
    for (const Case& c : cases) {
        KOR_Font f;
        if (c.font == LOADED || c.font == FREED) load(f);
        if (c.font == FREED) {
            f.free();
            f.free();
        }
        if (c.font == FAILED_LOAD) {
            StdoutCapture quiet;
            EXPECT_EQ(f.LoadTTF(not_a_font, 20), 1);
        }
        f.mode = c.mode;
        f.x = 3;
        f.y = 4;
        f.color = sdl_colour({255, 255, 255});
        kor_test::fill_pattern(screen);
        const std::vector<Uint32> before = kor_test::snapshot(screen);
        StdoutCapture cap;
        if (c.own_position) f.draw(c.text, screen);
        else f.draw(c.text, screen, 5, 6);
        std::string out = cap.finish();
        EXPECT_EQ(lines(out), c.out) << c.name;
        EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << c.name << ": target changed";
        f.free();
    }
}

TEST_F(Font, DrawOntoNoTargetOnlyLogs)
{
    KOR_Font f;
    load(f);
    f.x = 8;
    f.y = 9;
    StdoutCapture cap;
    f.draw("Hello", NULL);
    f.draw("Hello", NULL, -1, -2);
    EXPECT_EQ(lines(cap.finish()), (std::vector<std::string>{draw_line(8, 9), draw_line(-1, -2)}));
    f.free();
}

TEST_F(Font, TextTooLongToRenderIsALogLineAndDrawsNothing)
{
    // Wider than a surface can be (20000 and 100000 W's), or at a size whose
    // glyphs are too large: SDL_ttf renders nothing, an ERROR line says so
    // with SDL's reason, then the position line; nothing lands on the target.
    struct Case {
        int size;
        std::string text;
    };
    const std::vector<Case> cases = {{20, std::string(20000, 'W')}, {20, std::string(100000, 'W')}, {20000, "Hi"}};
    for (const Case& c : cases) {
        KOR_Font f;
        StdoutCapture load_cap;
        ASSERT_EQ(f.LoadTTF(freesans_path(), c.size), 0);
        load_cap.finish();
        f.color = sdl_colour({255, 255, 255});
        for (int mode : {TEXT_NONE, TEXT_BLENDED}) {
            SCOPED_TRACE("size " + std::to_string(c.size) + ", " + std::to_string(c.text.size()) + " characters, mode " +
                         std::to_string(mode));
            f.mode = mode;
            kor_test::fill_pattern(screen);
            const std::vector<Uint32> before = kor_test::snapshot(screen);
            StdoutCapture cap;
            f.draw(c.text, screen, 0, 0);
            std::vector<std::string> out = lines(cap.finish());
            ASSERT_EQ(out.size(), 2u);
            EXPECT_THAT(out[0], StartsWith(render_error_prefix(c.text.size()))) << out[0];
            EXPECT_GT(out[0].size(), render_error_prefix(c.text.size()).size()) << "SDL's reason is missing";
            EXPECT_EQ(out[1], draw_line(0, 0));
            EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen);
        }
        f.free();
    }
}

TEST_F(Font, FailedLoadKeepsTheFontOpenedBefore)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    f.color = sdl_colour({255, 255, 255});
    const std::string missing = dir.file("missing.ttf");
    StdoutCapture cap;
    EXPECT_EQ(f.LoadTTF(missing, 20), 1);
    EXPECT_EQ(f.LoadTTF(not_a_font, 20), 1);
    kor_test::fill(screen, kBlack);
    f.draw("Hello", screen);
    std::string out = cap.finish();
    EXPECT_EQ(lines(out), (std::vector<std::string>{missing_line(missing), kNoSuchFile, not_a_font_line(not_a_font),
                                                     draw_line(0, 0)}));
    Drawn d = look(screen, box("Hello", 0, 0), kBlack, {255, 255, 255});
    EXPECT_GT(d.exact, 0) << d;
    EXPECT_EQ(d.outside, 0) << d;
    f.free();
}

TEST_F(Font, SecondLoadReplacesTheFont)
{
    // The font opened first is closed (the sanitizer build would report it
    // as a leak otherwise); the new size shows in the text drawn.
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    f.color = sdl_colour({255, 255, 255});
    StdoutCapture cap;
    EXPECT_EQ(f.LoadTTF(freesans_path(), 40), 0);
    kor_test::fill(screen, kBlack);
    f.draw("Hello", screen, 0, 0);
    std::string out = cap.finish();
    EXPECT_EQ(lines(out), (std::vector<std::string>{loaded_line(freesans_path()), draw_line(0, 0)}));
    SDL_Rect small = box("Hello", 0, 0);
    Drawn inside_small = look(screen, small, kBlack, {255, 255, 255});
    EXPECT_GT(inside_small.outside, 0) << "text at size 40 fits the box of size 20";
    f.free();
    f.free();
}

TEST_F(Font, ShadedTextFillsItsBoxWithTheBackground)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_SHADED;
    const RGB yellow = {255, 255, 0}, navy = {0, 0, 160};
    f.color = sdl_colour(yellow);
    f.background = sdl_colour(navy);
    const SDL_Rect b = box("Hello", 20, 30);
    // On a fill of the background colour: the text's colour and blends of
    // the two, inside the box only.
    kor_test::fill(screen, navy);
    StdoutCapture cap;
    f.draw("Hello", screen, 20, 30);
    Drawn on_navy = look(screen, b, navy, yellow);
    EXPECT_EQ(on_navy.outside, 0) << on_navy;
    EXPECT_EQ(on_navy.other, 0) << on_navy;
    EXPECT_GT(on_navy.exact, 0) << on_navy;
    EXPECT_GT(on_navy.between, 0) << on_navy;
    // On another fill: every pixel of the box is painted.
    kor_test::fill(screen, kFill);
    f.draw("Hello", screen, 20, 30);
    EXPECT_EQ(cap.finish(), draw_line(20, 30) + "\n" + draw_line(20, 30) + "\n");
    Drawn on_fill = look(screen, b, kFill, yellow);
    EXPECT_EQ(on_fill.outside, 0) << on_fill;
    EXPECT_EQ(on_fill.exact + on_fill.between + on_fill.other, b.w * b.h) << on_fill;
    EXPECT_EQ(rgb_at(screen, b.x, b.y), navy);
    f.free();
}

TEST_F(Font, SizeTextMeasuresAsSdlTtfWithoutDrawing)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    f.color = sdl_colour({255, 255, 255});
    kor_test::fill_pattern(screen);
    const std::vector<Uint32> before = kor_test::snapshot(screen);
    const int renders = seams::renders();
    const std::vector<std::string> texts = {"Hello", "Hello, World", "", " ", "W", "iiii", "\xc3\xa9t\xe9",
                                            std::string(500, 'm'), "Score: 1234567890"};
    for (const std::string& t : texts) {
        int tw = -1, th = -1;
        ASSERT_EQ(TTF_SizeText(measure, t.c_str(), &tw, &th), 0);
        int w = -1, h = -1;
        StdoutCapture cap;
        EXPECT_EQ(f.sizeText(t, &w, &h), 0) << t;
        EXPECT_EQ(cap.finish(), "") << t;
        EXPECT_EQ(w, tw) << t;
        EXPECT_EQ(h, th) << t;
        int only_w = -1, only_h = -1;
        EXPECT_EQ(f.sizeText(t, &only_w, NULL), 0);
        EXPECT_EQ(f.sizeText(t, NULL, &only_h), 0);
        EXPECT_EQ(f.sizeText(t, NULL, NULL), 0);
        EXPECT_EQ(only_w, tw);
        EXPECT_EQ(only_h, th);
    }
    EXPECT_EQ(seams::renders(), renders) << "measuring renders nothing";
    EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "measuring draws nothing";

    // What is measured is what is drawn: centred text lands in the middle.
    int w = 0, h = 0;
    f.sizeText("Centre", &w, &h);
    kor_test::fill(screen, kBlack);
    StdoutCapture cap;
    f.draw("Centre", screen, (screen->w - w) / 2, (screen->h - h) / 2);
    cap.finish();
    const SDL_Rect centred = {(Sint16)((screen->w - w) / 2), (Sint16)((screen->h - h) / 2), (Uint16)w, (Uint16)h};
    Drawn d = look(screen, centred, kBlack, {255, 255, 255});
    EXPECT_EQ(d.outside, 0) << d;
    EXPECT_GT(d.exact, 0) << d;

    // Without a font: 1, zero sizes, an ERROR line.
    f.free();
    w = h = 7;
    {
        StdoutCapture none;
        EXPECT_EQ(f.sizeText("Hello", &w, &h), 1);
        EXPECT_EQ(none.finish(), "*KOR_Font.sizeText: ERROR measuring. A font was not loaded previously\n");
    }
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    KOR_Font never;
    StdoutCapture none;
    EXPECT_EQ(never.sizeText("Hello", NULL, NULL), 1);
    none.finish();
}

TEST_F(Font, ATextDrawnAgainIsRenderedOnlyAfterAChange)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_BLENDED;
    f.color = sdl_colour({255, 255, 255});
    f.background = sdl_colour({1, 2, 3});
    f.x = 10;
    f.y = 12;

    // A score drawn 60 times renders once; every draw logs its position and
    // puts the same pixels on the screen.
    const int renders_before = seams::renders();
    kor_test::fill(screen, kBlack);
    StdoutCapture first;
    f.draw("Score: 10", screen);
    first.finish();
    const std::vector<Uint32> drawn = kor_test::snapshot(screen);
    StdoutCapture cap;
    for (int frame = 1; frame < 60; frame++) {
        kor_test::fill(screen, kBlack);
        f.draw("Score: 10", screen);
        ASSERT_SAME_PIXELS(drawn, kor_test::snapshot(screen), screen) << "frame " << frame;
    }
    const std::vector<std::string> out = lines(cap.finish());
    EXPECT_EQ(seams::renders() - renders_before, 1);
    EXPECT_EQ(out, std::vector<std::string>(59, draw_line(10, 12)));

    // Each change renders once more; what was drawn before stays kept.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string text;
        int renders;       // renders this step adds
        int x = 0, y = 0;  // where it draws
        bool own = false;  // at the font's own position (draw without one)
    };
    const std::vector<Step> steps = {
        {"moved", [&] { f.x = 200; f.y = 100; }, "Score: 10", 0, 200, 100, true},
        {"drawn at another place", [&] {}, "Score: 10", 0, 120, 40},
        {"new text", [&] {}, "Score: 11", 1},
        {"same new text", [&] {}, "Score: 11", 0},
        {"old text again", [&] {}, "Score: 10", 0},
        {"new colour", [&] { f.color = sdl_colour({255, 0, 0}); }, "Score: 10", 1},
        {"colour's unused byte", [&] { f.color.unused = 9; }, "Score: 10", 0},
        {"background, not shaded", [&] { f.background = sdl_colour({9, 9, 9}); }, "Score: 10", 0},
        {"solid", [&] { f.mode = TEXT_NONE; }, "Score: 10", 1},
        {"shaded", [&] { f.mode = TEXT_SHADED; }, "Score: 10", 1},
        {"shaded, new background", [&] { f.background = sdl_colour({0, 0, 90}); }, "Score: 10", 1},
        {"shaded, background back", [&] { f.background = sdl_colour({9, 9, 9}); }, "Score: 10", 0},
        {"blended, colour back", [&] { f.mode = TEXT_BLENDED; f.color = sdl_colour({255, 255, 255}); }, "Score: 10", 0},
        {"reloaded font", [&] { StdoutCapture q; f.LoadTTF(freesans_path(), 20); }, "Score: 10", 1},
        {"failed reload keeps the font", [&] { StdoutCapture q; f.LoadTTF(not_a_font, 20); }, "Score: 10", 0},
        {"another mode", [&] { f.mode = 7; }, "Score: 10", 0},
    };
    for (const Step& s : steps) {
        const int before = seams::renders();
        s.change();
        StdoutCapture step;
        for (int frame = 0; frame < 5; frame++) {
            if (s.own) f.draw(s.text, screen);
            else f.draw(s.text, screen, s.x, s.y);
        }
        EXPECT_EQ(lines(step.finish()), std::vector<std::string>(5, draw_line(s.x, s.y))) << s.name;
        EXPECT_EQ(seams::renders() - before, s.renders) << s.name;
    }
    f.free();
}

TEST_F(Font, TheTextDrawnLongestAgoMakesRoomAndFreeReleasesWhatIsKept)
{
    KOR_Font f;
    load(f);
    f.mode = TEXT_NONE;
    f.color = sdl_colour({255, 255, 255});
    auto text = [](int i) { return "Line " + std::to_string(i); };
    // Draws the texts and returns how many renders that took.
    auto draw = [&](const std::vector<int>& which) {
        const int before = seams::renders();
        StdoutCapture quiet;
        for (int i : which) f.draw(text(i), screen, 0, 0);
        return seams::renders() - before;
    };
    std::vector<int> all;
    for (int i = 0; i < KOR_FONT_CACHE; i++) all.push_back(i);
    EXPECT_EQ(draw(all), KOR_FONT_CACHE);
    EXPECT_EQ(draw(all), 0) << "all of them are kept";
    EXPECT_EQ(draw({0}), 0);
    // A new text takes the place of the one drawn longest ago: 1, not 0.
    EXPECT_EQ(draw({KOR_FONT_CACHE}), 1);
    EXPECT_EQ(draw({0}), 0);
    EXPECT_EQ(draw({1}), 1);
    EXPECT_EQ(draw({0, KOR_FONT_CACHE}), 0);

    // free() releases every kept image; a font loaded again renders afresh.
    const long freed = seams::state().surfaces_freed;
    f.free();
    EXPECT_EQ(seams::state().surfaces_freed - freed, KOR_FONT_CACHE);
    f.free();
    EXPECT_EQ(seams::state().surfaces_freed - freed, KOR_FONT_CACHE);
    load(f);
    EXPECT_EQ(draw({0}), 1);
    // So does a second load, which releases what the first kept.
    const long before_reload = seams::state().surfaces_freed;
    load(f);
    EXPECT_EQ(seams::state().surfaces_freed - before_reload, 1);
    EXPECT_EQ(draw({0}), 1);
    f.free();
}
