// The demo programs end to end: the real kor-demo and its handheld build
// kor-demo-handheld (the GP2X target at 320x240x16) run headless from a run
// directory assembled here, with the capture library preloaded. Its virtual
// clock makes the 1.5 s screens and the 60 ms passes take no real time, and
// every flip leaves the display as the user would have seen it, next to a
// log of the fills, blits, flips and delays on the display.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "kor_expect.h"
#include "kor_test.h"
#include "preload.h"

using kor_test::HasSubstr;
using kor_test::Image;
using kor_test::lines;
using kor_test::Not;
using kor_test::RGB;
using kor_test::RunResult;
using kor_test::StartsWith;
using kor_test::TempDir;

namespace {

const std::string kCapture = KOR_CAPTURE_LIB;

const Uint32 kFill = 0x10000;                   // the demo's raw fill value
const int kFrameW = 120, kFrameH = 80;          // fixture frame size
const int kHoleX = 10, kHoleY = 5, kHoleW = 100, kHoleH = 40;  // its magenta window
const RGB kFrameColors[3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
const int kLogoW = 120, kLogoH = 90;            // fixture logo size

// The demo's fill value on a display of bpp bits per pixel: kFill, cut to
// 16 bits on a 16-bit display.
Uint32 demo_fill(int bpp)
{
    return bpp == 16 ? kFill & 0xFFFF : kFill;
}

RGB logo_pixel(int x, int y)
{
    return {x * 2, y * 2, 128};
}

// A saved display: raw pixel values in the display's own format (32 or 16
// bits per pixel). Colours read from it keep only the bits the format holds:
// a 5-bit red r reads as r << 3.
struct Screen : kor_test::RawCapture {
    int bpp = 0;
    int shifts[3] = {0, 0, 0};
    int losses[3] = {0, 0, 0};

    bool load(const std::string& path)
    {
        bool ok = RawCapture::load(path);
        Uint32 all = 0;
        for (int i = 0; i < 3; i++) {
            all |= masks[i];
            for (Uint32 m = masks[i]; m != 0 && (m & 1) == 0; m >>= 1) shifts[i]++;
            int bits = 0;
            for (Uint32 m = masks[i] >> shifts[i]; m & 1; m >>= 1) bits++;
            losses[i] = 8 - bits;
        }
        bpp = all > 0xFFFF ? 32 : 16;
        return ok;
    }
    Uint32 raw(int x, int y) const { return at(x, y); }
    RGB rgb_of(Uint32 p) const
    {
        return {(int)((p & masks[0]) >> shifts[0]) << losses[0], (int)((p & masks[1]) >> shifts[1]) << losses[1],
                (int)((p & masks[2]) >> shifts[2]) << losses[2]};
    }
    RGB rgb(int x, int y) const { return rgb_of(raw(x, y)); }
    // c as this display holds it.
    RGB held(RGB c) const
    {
        return {c.r >> losses[0] << losses[0], c.g >> losses[1] << losses[1], c.b >> losses[2] << losses[2]};
    }
    Uint32 fill() const { return demo_fill(bpp); }
};

// A build of the demo and what its runs show.
struct Build {
    std::string exe;
    std::string data_dir;             // the data files the build made for it
    int w, h, bpp;                    // its display
    int font_size;                    // the credit font
    int credit_x, credit_y;           // the first credit line; the second at (+54, +62)
    bool centred;                     // the spiral centred on the display, not at (400, 200)
    std::vector<std::string> start;   // its output up to the font library's start
    std::vector<std::string> no_display;  // its line for a display that cannot be made
    std::vector<std::string> end;     // its output from finalize on
    // Where a frame set of frames w x h stands.
    int sprite_x(int fw) const { return centred ? std::max(0, (w - fw) / 2) : 400; }
    int sprite_y(int fh) const { return centred ? std::max(0, (h - fh) / 2) : 200; }
};

const std::vector<std::string>& kBanner = kor_test::engine_banner();

std::vector<std::string> join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Build& generic()
{
    static const Build b = {
        KOR_DEMO_EXE, KOR_DEMO_DATA_DIR, 800, 600, 32, 62, 32, 100, false,
        join({kBanner,
              {"*KOR_Engine.initialize: Starting SDL", "*KOR_Engine.initialize: Starting SDL_mixer",
               "*KOR_Engine.initialize: Creating main SDL surface"}}),
        {"*KOR_Engine.initialize: ERROR while creating main SDL Surface. "},
        {"*KOR_Engine.finalize: KOR_MACHINE_GENERIC: Finalyzing the toolkit", "", "Game closed", ""},
    };
    return b;
}

const std::vector<std::string> kHandheldStart = join({kBanner,
    {"*KOR_Engine.initialize: Starting SDL in KOR_MACHINE_GP2X system",
     "*KOR_Engine.initialize: Starting GP2X SDL_mixer", "*KOR_Engine.initialize: Creating main GP2X SDL surface"}});
const std::vector<std::string> kHandheldFinalize = {
    "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Finalyzing the toolkit",
    "*KOR_Engine.finalize: KOR_MACHINE_GP2X: Exit to console menu",
};

// The handheld build: this machine has no menu program at the handheld's
// place, so finalize returns and the demo closes as on the desktop.
const Build& handheld()
{
    static const Build b = {
        KOR_HANDHELD_EXE, KOR_HANDHELD_DATA_DIR, 320, 240, 16, 24, 13, 4, true, kHandheldStart,
        {"*KOR_Engine.initialize: ERROR while creating main GP2X SDL Surface. "},
        join({kHandheldFinalize, {"", "Game closed", ""}}),
    };
    return b;
}

// The handheld build with its engine made to start the stand-in menu
// program: the menu takes over the process at the end.
const Build& handheld_menu()
{
    static const Build b = [] {
        const std::string menu = KOR_TEST_MENU_DIR;
        Build m = handheld();
        m.exe = KOR_HANDHELD_MENU_EXE;
        m.end = join({kHandheldFinalize, {"gp2xmenu stand-in: cwd=" + menu + " argc=1 argv0=" + menu + "/gp2xmenu"}});
        return m;
    }();
    return b;
}

// The spiral's frame set in the run directory.
enum class Sprite { ThreeFrames, OneFrame, NoDirectory, BrokenFrame, NoFrames };

struct DemoSetup {
    bool font = true;
    bool logo = true;
    Sprite sprite = Sprite::ThreeFrames;
    bool display = true;
    bool built_data = false;  // the data files the build made, instead of the above
};

void write_frame(const std::string& path, RGB color)
{
    Image img(kFrameW, kFrameH, color);
    img.fill_rect(kHoleX, kHoleY, kHoleW, kHoleH, {255, 0, 255});
    ASSERT_TRUE(img.save_png(path));
}

// Assembles the run directory: the demo program and its data files.
void assemble(const TempDir& dir, const Build& build, const DemoSetup& s)
{
    std::ifstream in(build.exe, std::ios::binary);
    std::ofstream out(dir.file("kor-demo"), std::ios::binary);
    out << in.rdbuf();
    out.close();
    ASSERT_EQ(chmod(dir.file("kor-demo").c_str(), 0755), 0);
    dir.mkdir("capture");
    if (s.built_data) {
        for (const char* sub : {"fonts", "2d"}) {
            std::string from = build.data_dir + "/" + sub;
            ASSERT_EQ(symlink(from.c_str(), dir.file(sub).c_str()), 0) << from;
        }
        return;
    }
    if (s.font) {
        dir.mkdir("fonts");
        ASSERT_EQ(symlink(kor_test::freesans_path().c_str(), dir.file("fonts/FreeSans.ttf").c_str()), 0);
    }
    if (s.logo) {
        dir.mkdir("2d/images");
        Image logo(kLogoW, kLogoH);
        for (int y = 0; y < kLogoH; y++) {
            for (int x = 0; x < kLogoW; x++) logo.set(x, y, logo_pixel(x, y));
        }
        ASSERT_TRUE(logo.save_png(dir.file("2d/images/corvantis_games_logo.png")));
    }
    const std::string sprite = "2d/sprites/espiral";
    const std::string frames = "s0.png 100 255 0 255\ns1.png 100 255 0 255\ns2.png 100 255 0 255\n";
    switch (s.sprite) {
    case Sprite::ThreeFrames:
        dir.write(sprite + "/info", "FILES: 3\n# block with a magenta window\n" + frames);
        for (int i = 0; i < 3; i++) write_frame(dir.file(sprite + "/s" + std::to_string(i) + ".png"), kFrameColors[i]);
        break;
    case Sprite::OneFrame:
        dir.write(sprite + "/info", "FILES: 1\ns0.png 100 255 0 255\n");
        write_frame(dir.file(sprite + "/s0.png"), kFrameColors[0]);
        break;
    case Sprite::NoDirectory:
        break;
    case Sprite::BrokenFrame:
        dir.write(sprite + "/info", "FILES: 3\n" + frames);
        write_frame(dir.file(sprite + "/s0.png"), kFrameColors[0]);
        dir.write(sprite + "/s1.png", "\x89PNG\r\n\x1a\n not really");
        write_frame(dir.file(sprite + "/s2.png"), kFrameColors[2]);
        break;
    case Sprite::NoFrames:
        dir.write(sprite + "/info", "FILES: 0\n");
        break;
    }
}

struct DemoRun {
    RunResult result;
    std::vector<std::string> events;
    std::vector<Screen> flips;  // flips[0] is flip 1
};

DemoRun run_demo(const TempDir& dir, const DemoSetup& s, const char* flips = "all")
{
    std::vector<std::pair<std::string, std::string>> env = {
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"LD_PRELOAD", kCapture},
        {"KOR_CAPTURE_DIR", dir.file("capture")},
        {"KOR_CAPTURE_FLIPS", flips},
        {"KOR_CAPTURE_FORMAT", "raw"},
        {"KOR_CAPTURE_CLOCK", "0"},
        {"KOR_CAPTURE_NO_VIDEO", s.display ? "" : "1"},
    };
    std::string asan = kor_test::preload_asan_options();
    if (!asan.empty()) env.push_back({"ASAN_OPTIONS", asan});
    DemoRun run;
    run.result = kor_test::run_program({dir.file("kor-demo")}, env, dir.path());
    std::ifstream events(dir.file("capture/events"));
    for (std::string line; std::getline(events, line);) run.events.push_back(line);
    for (int n = 1;; n++) {
        char name[32];
        snprintf(name, sizeof name, "capture/flip-%03d.raw", n);
        Screen screen;
        if (!screen.load(dir.file(name))) break;
        run.flips.push_back(screen);
    }
    return run;
}

// The credit lines as SDL_ttf renders them with a build's font settings.
struct Credit {
    SDL_Surface* line1 = NULL;
    SDL_Surface* line2 = NULL;
    explicit Credit(const Build& build)
    {
        if (TTF_WasInit() == 0) TTF_Init();
        TTF_Font* font = TTF_OpenFont(kor_test::freesans_path().c_str(), build.font_size);
        if (font == NULL) return;
        SDL_Color white = {255, 255, 255, 0};
        line1 = TTF_RenderText_Blended(font, "A techdemo made by", white);
        line2 = TTF_RenderText_Blended(font, "the KOR developers", white);
        TTF_CloseFont(font);
    }
    ~Credit()
    {
        SDL_FreeSurface(line1);
        SDL_FreeSurface(line2);
    }
};

// What the credit screen must show: the fill, with the two lines blended
// onto it where the build puts them, in the display's own format.
Screen expected_credit(const Screen& like, const Build& build, const Credit& credit)
{
    Screen e = like;
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, like.w, like.h, like.bpp, like.masks[0], like.masks[1],
                                          like.masks[2], 0);
    SDL_FillRect(s, NULL, like.fill());
    SDL_Rect at1 = {(Sint16)build.credit_x, (Sint16)build.credit_y, 0, 0};
    SDL_Rect at2 = {(Sint16)(build.credit_x + 54), (Sint16)(build.credit_y + 62), 0, 0};
    SDL_BlitSurface(credit.line1, NULL, s, &at1);
    SDL_BlitSurface(credit.line2, NULL, s, &at2);
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) e.px[(size_t)y * e.w + x] = kor_test::pixel_at(s, x, y);
    }
    SDL_FreeSurface(s);
    return e;
}

// The fixture frame's box and its magenta window, where a build puts it.
struct FrameBox {
    int x, y;
    explicit FrameBox(const Build& b) : x(b.sprite_x(kFrameW)), y(b.sprite_y(kFrameH)) {}
    bool in_frame(int px, int py) const { return px >= x && px < x + kFrameW && py >= y && py < y + kFrameH; }
    bool in_window(int px, int py) const
    {
        int fx = px - x, fy = py - y;
        return fx >= kHoleX && fx < kHoleX + kHoleW && fy >= kHoleY && fy < kHoleY + kHoleH;
    }
};

// Counts the pixels where two screens differ in colour and names the first;
// expected colours count as the display holds them.
::testing::AssertionResult same_colors(const Screen& got, const Screen& want,
                                       const std::function<RGB(int, int)>& expect = nullptr)
{
    long bad = 0;
    std::ostringstream first;
    for (int y = 0; y < got.h; y++) {
        for (int x = 0; x < got.w; x++) {
            RGB w = got.held(expect ? expect(x, y) : want.rgb(x, y));
            if (got.rgb(x, y) != w) {
                if (bad == 0) first << " first at (" << x << ", " << y << "): " << got.rgb(x, y) << " instead of " << w;
                bad++;
            }
        }
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " pixels differ;" << first.str();
}

const std::vector<std::string> kDemoBanner = {
    "*KOR_Engine.initialize: Starting SDL_ttf",
    "",
    "KOR 0.1 demo test: ",
    "Made by the KOR developers",
    "Published by the KOR project under the GNU LGPL 2.1 or later",
    "",
};

const char* kFontLoaded = "*KOR_Font.LoadTTF: Loaded the TTF file: 'fonts/FreeSans.ttf'";
const char* kFontMissing = "*KOR_Font.LoadTTF: ERROR Loading the TTF file: 'fonts/FreeSans.ttf'";
const char* kFontMissingWhy = "*KOR_Font.LoadTTF: Reason: No such file or directory";
const char* kLogoLoaded = "*KOR_Surface.LoadIMG: Loaded image file: '2d/images/corvantis_games_logo.png'";
const char* kLogoMissing = "*KOR_Surface.LoadIMG: ERROR Loading image file: '2d/images/corvantis_games_logo.png'";
const char* kLogoMissingWhy = "*KOR_Surface.LoadIMG: Reason: No such file or directory";
const char* kNoFont = "*KOR_Font.draw: ERROR drawing. A font was not loaded previously";
const char* kSkip = "*game_start: ERROR the spiral frames did not load, skipping the spiral";

// The draw lines of the logo and the two credit lines.
std::vector<std::string> draws(const Build& b)
{
    auto at = [](int x, int y) { return "*KOR_Surface.draw: x=" + std::to_string(x) + ", y=" + std::to_string(y); };
    return {at(0, 0), at(b.credit_x, b.credit_y), at(b.credit_x + 54, b.credit_y + 62)};
}

const std::vector<std::string> kThreeFrames = {
    "*KOR_SpriteBase: Load sprite frames: 3:",
    "\tframe 0: 2d/sprites/espiral/s0.png",
    "\tframe 1: 2d/sprites/espiral/s1.png",
    "\tframe 2: 2d/sprites/espiral/s2.png",
    "*KOR_SpriteBase: Sprite frames loaded: 3",
};

struct Case {
    const char* name;
    DemoSetup setup;
    std::vector<std::string> log;  // standard output between the demo banner and the shut-down
    std::vector<int> passes;       // the frame each spiral pass shows
};

const std::vector<int> kThreeFramePasses = {1, 1, 2, 2, 0, 0, 1, 1, 2, 2};

// The same cases for every build; only the credit's draw lines differ.
std::vector<Case> cases(const Build& b)
{
    const std::vector<std::string> d = draws(b);
    return {
        {"three frames of 100 ms", {}, join({{kFontLoaded, kLogoLoaded}, d, kThreeFrames}), kThreeFramePasses},
        {"one frame",
         {true, true, Sprite::OneFrame, true},
         join({{kFontLoaded, kLogoLoaded},
               d,
               {"*KOR_SpriteBase: Load sprite frames: 1:", "\tframe 0: 2d/sprites/espiral/s0.png",
                "*KOR_SpriteBase: Sprite frames loaded: 1"}}),
         {0, 0, 0, 0}},
        {"no font file",
         {false, true, Sprite::ThreeFrames, true},
         join({{kFontMissing, kFontMissingWhy, kLogoLoaded, d[0], kNoFont, d[1], d[2]}, kThreeFrames}),
         kThreeFramePasses},
        {"no logo file",
         {true, false, Sprite::ThreeFrames, true},
         join({{kFontLoaded, kLogoMissing, kLogoMissingWhy}, d, kThreeFrames}),
         kThreeFramePasses},
        {"no sprite directory",
         {true, true, Sprite::NoDirectory, true},
         join({{kFontLoaded, kLogoLoaded}, d, {"ERROR opening file 2d/sprites/espiral/info", "", kSkip}}),
         {}},
        {"a broken frame",
         {true, true, Sprite::BrokenFrame, true},
         join({{kFontLoaded, kLogoLoaded},
               d,
               {"*KOR_SpriteBase: Load sprite frames: 3:", "\tframe 0: 2d/sprites/espiral/s0.png",
                "\tframe 1: ERROR loading frame '2d/sprites/espiral/s1.png'",
                "\tframe 1: Reason: Corrupt PNG file: no IHDR chunk at the start of '2d/sprites/espiral/s1.png'", kSkip}}),
         {}},
        {"an info file declaring no frame",
         {true, true, Sprite::NoFrames, true},
         join({{kFontLoaded, kLogoLoaded},
               d,
               {"*KOR_SpriteBase: Load sprite frames: 0:", "*KOR_SpriteBase: Sprite frames loaded: 0", kSkip}}),
         {}},
    };
}

std::string at(int x, int y)
{
    return " at " + std::to_string(x) + "," + std::to_string(y);
}

std::string size(const SDL_Surface* s)
{
    return std::to_string(s->w) + "x" + std::to_string(s->h);
}

// The display calls a run must make: the engine's clear, the logo, the
// credit, then per pass the flip, the fill and the 60 ms wait. The sprite's
// colour-keyed frame is left out: the toolkit blits it through SDL or copies
// its opaque runs itself, as the SDL implementation and depth make faster
// (the screens of the passes show it either way).
std::vector<std::string> expected_events(const Build& b, const Case& c, const Credit& credit)
{
    std::vector<std::string> e = {"video " + std::to_string(b.w) + "x" + std::to_string(b.h) + "x" +
                                      std::to_string(b.bpp),
                                  "fill 0x0"};
    if (c.setup.logo) e.push_back("blit " + std::to_string(kLogoW) + "x" + std::to_string(kLogoH) + " at 0,0");
    char fill[32];
    snprintf(fill, sizeof fill, "fill 0x%x", demo_fill(b.bpp));
    e.insert(e.end(), {"flip 1 at 0", "delay 1500", fill});
    if (c.setup.font) {
        e.push_back("blit " + size(credit.line1) + at(b.credit_x, b.credit_y));
        e.push_back("blit " + size(credit.line2) + at(b.credit_x + 54, b.credit_y + 62));
    }
    e.insert(e.end(), {"flip 2 at 1500", "delay 1500"});
    for (size_t k = 0; k < c.passes.size(); k++) {
        e.push_back("flip " + std::to_string(k + 3) + " at " + std::to_string(3000 + 60 * k));
        e.push_back(fill);
        e.push_back("delay 60");
    }
    return e;
}

// Runs one case of a build and checks its output, its display calls and its screens.
void check_case(const Build& b, const Case& c, const Credit& credit)
{
    TempDir dir;
    assemble(dir, b, c.setup);
    DemoRun run = run_demo(dir, c.setup);

    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(lines(run.result.out), join({b.start, kDemoBanner, c.log, b.end}));

    // The run's display calls, up to the last pass (the process may
    // still wait on SDL's threads while it ends).
    std::vector<std::string> want = expected_events(b, c, credit);
    const std::string frame = "blit 120x80" + at(b.sprite_x(kFrameW), b.sprite_y(kFrameH));
    std::vector<std::string> got;
    for (const std::string& e : run.events) {
        if (e != frame) got.push_back(e);
    }
    size_t n = std::min(got.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + (long)n), want);
    for (size_t i = want.size(); i < got.size(); i++) {
        EXPECT_THAT(got[i], StartsWith("delay ")) << "after the last pass: " << got[i];
    }

    ASSERT_GE(run.flips.size(), 2u);
    const Screen& logo = run.flips[0];
    const Screen& shown = run.flips[1];
    ASSERT_EQ(logo.w, b.w);
    ASSERT_EQ(logo.h, b.h);
    ASSERT_EQ(logo.bpp, b.bpp);
    const RGB fill = shown.rgb_of(shown.fill());

    // The logo at (0, 0) on the cleared display.
    EXPECT_TRUE(same_colors(logo, logo, [&](int x, int y) {
        return c.setup.logo && x < kLogoW && y < kLogoH ? logo_pixel(x, y) : RGB{0, 0, 0};
    })) << "logo screen";

    // The credit lines on the fill, or only the fill without a font.
    if (c.setup.font) {
        EXPECT_TRUE(same_colors(shown, expected_credit(shown, b, credit))) << "credit screen";
    } else {
        EXPECT_TRUE(same_colors(shown, shown, [&](int, int) { return fill; })) << "credit screen";
    }
    long fill_pixels = 0;
    for (Uint32 p : shown.px) fill_pixels += p == shown.fill();
    EXPECT_GT(fill_pixels, 0) << "the credit screen lies on the demo's fill";

    // Each pass: the frame's block where the build puts it; through its
    // magenta window and around it, the credit's leftovers on the first pass
    // and the raw fill on every later one.
    const FrameBox box(b);
    std::vector<int> seen;
    for (size_t k = 0; k + 2 < run.flips.size(); k++) {
        const Screen& pass = run.flips[2 + k];
        int frame = -1;
        for (int i = 0; i < 3; i++) {
            if (pass.rgb(box.x, box.y) == pass.held(kFrameColors[i])) frame = i;
        }
        seen.push_back(frame);
        if (frame < 0) continue;
        EXPECT_TRUE(same_colors(pass, shown, [&](int x, int y) {
            if (box.in_frame(x, y) && !box.in_window(x, y)) return kFrameColors[frame];
            return k == 0 ? shown.rgb(x, y) : fill;
        })) << "pass " << k + 1;
        if (k > 0) {
            long other = 0;
            for (int y = 0; y < pass.h; y++) {
                for (int x = 0; x < pass.w; x++) other += !box.in_frame(x, y) && pass.raw(x, y) != pass.fill();
            }
            EXPECT_EQ(other, 0) << "pass " << k + 1 << ": pixels off the sprite that are not the fill";
        }
    }
    EXPECT_EQ(seen, c.passes);

    if (c.setup.font && !c.passes.empty()) {
        // The window must show some of the text for the check above to mean anything.
        long text = 0;
        for (int y = box.y; y < box.y + kFrameH; y++) {
            for (int x = box.x; x < box.x + kFrameW; x++) text += box.in_window(x, y) && shown.raw(x, y) != shown.fill();
        }
        EXPECT_GT(text, 0) << "no credit text lies under the frame's window";
    }
}

std::string test_name(const char* text)
{
    std::string name;
    for (const char* p = text; *p != '\0'; p++) {
        if (isalnum((unsigned char)*p)) name += *p;
        else if (*p == ' ') name += '_';
    }
    return name;
}

// A display that cannot be made: nothing is drawn, the screens only wait.
void check_without_display(const Build& b)
{
    TempDir dir;
    DemoSetup s;
    s.display = false;
    assemble(dir, b, s);
    DemoRun run = run_demo(dir, s);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(lines(run.result.out),
              join({b.start,
                    b.no_display,
                    kDemoBanner,
                    {"*game_start: ERROR no display surface: nothing is drawn and the spiral is skipped",
                     kFontLoaded, kLogoLoaded},
                    b.end}));
    ASSERT_GE(run.events.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(run.events.begin(), run.events.begin() + 3),
              (std::vector<std::string>{"video failed", "delay 1500", "delay 1500"}));
    for (size_t i = 3; i < run.events.size(); i++) {
        EXPECT_THAT(run.events[i], StartsWith("delay ")) << "after the screens: " << run.events[i];
    }
    EXPECT_TRUE(run.flips.empty());
}

// The data files the build made play to the end; returns the run, whose
// flips are the ones asked for.
DemoRun run_built_data(const Build& b, const TempDir& dir, const char* flips)
{
    DemoSetup s;
    s.built_data = true;
    assemble(dir, b, s);
    DemoRun run = run_demo(dir, s, flips);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.signal, 0);
    std::vector<std::string> frames = {"*KOR_SpriteBase: Load sprite frames: 12:"};
    for (int i = 0; i < 12; i++) {
        char line[64];
        snprintf(line, sizeof line, "\tframe %d: 2d/sprites/espiral/espiral%02d.png", i, i);
        frames.push_back(line);
    }
    frames.push_back("*KOR_SpriteBase: Sprite frames loaded: 12");
    EXPECT_EQ(lines(run.result.out), join({b.start, kDemoBanner, {kFontLoaded, kLogoLoaded}, draws(b), frames, b.end}));

    // Twelve frames of 100 ms, passes of 60 ms: every frame stays for two
    // passes, the first pass shows frame 1, so the fourth pass showing
    // frame 11 is the 46th. A pass is a flip after the logo and the credit.
    long flips = std::count_if(run.events.begin(), run.events.end(),
                               [](const std::string& e) { return e.rfind("flip ", 0) == 0; });
    EXPECT_EQ(flips - 2, 46);

    // The logo fills the display.
    EXPECT_GE(run.flips.size(), 1u);
    if (run.flips.empty()) return run;
    SDL_Surface* logo = IMG_Load((b.data_dir + "/2d/images/corvantis_games_logo.png").c_str());
    EXPECT_NE(logo, nullptr);
    if (logo == NULL) return run;
    EXPECT_EQ(logo->w, b.w);
    EXPECT_EQ(logo->h, b.h);
    if (logo->w == b.w && logo->h == b.h) {
        EXPECT_TRUE(same_colors(run.flips[0], run.flips[0], [&](int x, int y) { return kor_test::rgb_at(logo, x, y); }));
    }
    SDL_FreeSurface(logo);
    return run;
}

// Case i of a build, with the credit lines rendered for comparison.
void run_case(const Build& b, size_t i)
{
    const Case c = cases(b)[i];
    SCOPED_TRACE(c.name);
    Credit credit(b);
    ASSERT_NE(credit.line1, nullptr);
    ASSERT_NE(credit.line2, nullptr);
    check_case(b, c, credit);
}

}  // namespace

// One test per build and case, so that the runs go side by side under ctest -j.
class DemoRuns : public ::testing::TestWithParam<size_t> {};
class HandheldRuns : public ::testing::TestWithParam<size_t> {};

TEST_P(DemoRuns, ShowTheirScreensAndEndCleanly)
{
    run_case(generic(), GetParam());
}

TEST_P(HandheldRuns, ShowTheirScreensAt320x240x16AndEndCleanly)
{
    run_case(handheld(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(DemoEndToEnd, DemoRuns, ::testing::Range<size_t>(0, cases(generic()).size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return test_name(cases(generic())[info.param].name);
                         });
INSTANTIATE_TEST_SUITE_P(HandheldEndToEnd, HandheldRuns, ::testing::Range<size_t>(0, cases(handheld()).size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return test_name(cases(handheld())[info.param].name);
                         });

TEST(DemoEndToEnd, WithoutADisplayNothingIsDrawnAndTheScreensOnlyWait)
{
    check_without_display(generic());
}

TEST(HandheldEndToEnd, WithoutADisplayNothingIsDrawnAndTheScreensOnlyWait)
{
    check_without_display(handheld());
}

TEST(DemoEndToEnd, TheBuiltDataFilesPlayToTheEnd)
{
    TempDir dir;
    run_built_data(generic(), dir, "1");
}

// The handheld's own data files: the 320x240 logo, and the spiral centred
// on the display, every pass showing one of its frames whole, its magenta
// keyed out onto the fill.
TEST(HandheldEndToEnd, TheBuiltDataFilesPlayToTheEndWithTheSpiralOnScreen)
{
    const Build& b = handheld();
    TempDir dir;
    DemoRun run = run_built_data(b, dir, "all");
    ASSERT_EQ(run.flips.size(), 2u + 46u);

    const int x0 = b.sprite_x(200), y0 = b.sprite_y(200);
    ASSERT_EQ(x0, 60);
    ASSERT_EQ(y0, 20);
    std::vector<SDL_Surface*> frames;
    for (int i = 0; i < 12; i++) {
        char name[64];
        snprintf(name, sizeof name, "/2d/sprites/espiral/espiral%02d.png", i);
        frames.push_back(IMG_Load((b.data_dir + name).c_str()));
        ASSERT_NE(frames.back(), nullptr) << name;
    }
    const RGB fill = run.flips[2].rgb_of(run.flips[2].fill());
    std::vector<int> seen;
    for (size_t k = 1; k < 46; k++) {  // the first pass lies on the credit's leftovers
        const Screen& pass = run.flips[2 + k];
        int shown = -1;
        for (int i = 0; i < 12 && shown < 0; i++) {
            bool same = same_colors(pass, pass, [&](int x, int y) {
                if (x < x0 || y < y0 || x >= x0 + 200 || y >= y0 + 200) return fill;
                RGB c = kor_test::rgb_at(frames[(size_t)i], x - x0, y - y0);
                return c == RGB{255, 0, 255} ? fill : c;
            });
            if (same) shown = i;
        }
        seen.push_back(shown);
    }
    // Frame 1 first, each frame on two passes, the last one counted four times.
    std::vector<int> want;
    for (size_t k = 1; k < 46; k++) want.push_back((int)((k / 2 + 1) % 12));
    EXPECT_EQ(seen, want);
    long lit = 0;
    for (int y = y0; y < y0 + 200; y++) {
        for (int x = x0; x < x0 + 200; x++) lit += run.flips[3].raw(x, y) != run.flips[3].fill();
    }
    EXPECT_GT(lit, 200 * 200 / 4) << "the spiral's arms cover a good part of its box";
    for (SDL_Surface* f : frames) SDL_FreeSurface(f);
}

// At the end the handheld hands over to its console's menu program (here
// the stand-in): the menu replaces the demo, which prints nothing more.
TEST(HandheldEndToEnd, TheMenuProgramTakesOverAtTheEnd)
{
    run_case(handheld_menu(), 0);
}

// The real demo when SDL cannot start: it ends with status 1 before its banner.
TEST(Demo, SdlThatCannotStartEndsBeforeTheDemoBanner)
{
    kor_test::TempDir dir;
    RunResult r = kor_test::run_program({KOR_DEMO_EXE}, {{"SDL_VIDEODRIVER", "no-such-driver"}}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, Not(HasSubstr("KOR 0.1 demo test")));
}
