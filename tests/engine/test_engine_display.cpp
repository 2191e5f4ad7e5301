// The logical display under the dummy video driver: where the picture lies
// for every scale mode, whole and partial presents against the scaler's
// reference with the borders around them, the logical surface never changed
// by presenting, mouse positions at every scale and on the borders, a
// resize and the fullscreen toggle (by Alt+Enter through KOR_Input too).
//
// The logical display in a real X window: a virtual X server (Xvfb through
// xvfb-run) runs the display probe, which resizes the window and toggles
// fullscreen by Alt+Enter and back, checking the picture after each step,
// at 16 and 32 bits. Skipped, with the reason, when no X server can be
// started here.
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine_display.h"
#include "engine/engine_input.h"
#include "engine/machine_gp2x.h"
#include "kor_expect.h"
#include "kor_test.h"
#include "sprite_fixture.h"

using kor_test::HasSubstr;
using kor_test::lines;
using kor_test::StartsWith;
using kor_test::StdoutCapture;

using kor_test::pixel_at;

namespace {

void put(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* p = (Uint8*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    memcpy(p, &v, s->format->BytesPerPixel);
}

void pattern(SDL_Surface* s, Uint32 seed)
{
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            put(s, x, y, SDL_MapRGB(s->format, (Uint8)(x * 7 + seed), (Uint8)(y * 13 + seed * 3), (Uint8)(x ^ y)));
}

KOR_DisplaySettings settings(int lw, int lh, int bpp)
{
    KOR_DisplaySettings s;
    memset(&s, 0, sizeof s);
    s.logical_w = lw;
    s.logical_h = lh;
    s.bpp = bpp;
    return s;
}

std::string map_text(const KOR_ScaleMap& m)
{
    return std::to_string(m.dst_w) + "x" + std::to_string(m.dst_h) + " at " + std::to_string(m.dst_x) + "," +
           std::to_string(m.dst_y);
}

// Every display pixel: the logical pixel the mapping rule names, or the
// border colour; `old` (when not null) stands for the logical surface as
// it was outside the rectangles `fresh` of display pixels.
std::string check_display(const KOR_Display& d, SDL_Surface* logical, SDL_Surface* old = NULL,
                          const std::vector<SDL_Rect>& fresh = {})
{
    SDL_Surface* s = d.display;
    const KOR_ScaleMap& m = d.map;
    Uint32 border = SDL_MapRGB(s->format, (Uint8)(d.settings.border >> 16), (Uint8)(d.settings.border >> 8),
                               (Uint8)d.settings.border);
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            Uint32 want = border;
            if (x >= m.dst_x && y >= m.dst_y && x < m.dst_x + m.dst_w && y < m.dst_y + m.dst_h) {
                int sx = (int)((long long)(x - m.dst_x) * m.src_w / m.dst_w);
                int sy = (int)((long long)(y - m.dst_y) * m.src_h / m.dst_h);
                SDL_Surface* from = logical;
                if (old != NULL) {
                    from = old;
                    for (const SDL_Rect& r : fresh)
                        if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) from = logical;
                }
                want = pixel_at(from, sx, sy);
            }
            if (pixel_at(s, x, y) != want) {
                char buf[120];
                snprintf(buf, sizeof buf, "display pixel %i,%i is 0x%x, not 0x%x (picture %s)", x, y, pixel_at(s, x, y),
                         want, map_text(m).c_str());
                return buf;
            }
        }
    }
    return "";
}

class Display : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(kor_test::open_display(8, 8, 32), nullptr);
        seams::reset();
    }
    void TearDown() override { KOR_DisplayClose(); }
};

struct FitCase {
    const char* name;
    int lw, lh, w, h, mode, scale, aspect;
    KOR_ScaleMap want;
};

TEST(DisplayFit, EveryModeCentresThePicture)
{
    const FitCase cases[] = {
        {"integer 2x exact", 320, 240, 640, 480, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE, {320, 240, 0, 0, 640, 480}},
        {"integer with borders", 320, 240, 1000, 700, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE,
         {320, 240, 180, 110, 640, 480}},
        {"integer 3x on 960x720", 320, 240, 960, 720, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE,
         {320, 240, 0, 0, 960, 720}},
        {"integer: nothing fits, aspect", 320, 240, 300, 200, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE,
         {320, 240, 17, 0, 266, 200}},
        {"fixed 3", 37, 23, 150, 90, KOR_SCALE_FIXED, 3, KOR_PIXEL_SQUARE, {37, 23, 19, 10, 111, 69}},
        {"fixed 9 too large: integer", 37, 23, 150, 90, KOR_SCALE_FIXED, 9, KOR_PIXEL_SQUARE,
         {37, 23, 19, 10, 111, 69}},
        {"fixed 0 counts as 1", 37, 23, 150, 90, KOR_SCALE_FIXED, 0, KOR_PIXEL_SQUARE, {37, 23, 56, 33, 37, 23}},
        {"aspect wide display", 37, 23, 300, 100, KOR_SCALE_ASPECT, 0, KOR_PIXEL_SQUARE, {37, 23, 70, 0, 160, 100}},
        {"aspect tall display", 320, 240, 700, 1000, KOR_SCALE_ASPECT, 0, KOR_PIXEL_SQUARE,
         {320, 240, 0, 237, 700, 525}},
        {"tall pixels 320x480", 320, 240, 320, 480, KOR_SCALE_INTEGER, 0, KOR_PIXEL_TALL, {320, 240, 0, 0, 320, 480}},
        {"tall pixels on 640x480", 320, 240, 640, 480, KOR_SCALE_INTEGER, 0, KOR_PIXEL_TALL,
         {320, 240, 160, 0, 320, 480}},
        {"tall pixels 2x4", 320, 240, 640, 960, KOR_SCALE_INTEGER, 0, KOR_PIXEL_TALL, {320, 240, 0, 0, 640, 960}},
        {"tall pixels aspect", 320, 240, 800, 480, KOR_SCALE_ASPECT, 0, KOR_PIXEL_TALL, {320, 240, 240, 0, 320, 480}},
    };
    for (const FitCase& c : cases) {
        KOR_DisplaySettings s = settings(c.lw, c.lh, 16);
        s.scale_mode = c.mode;
        s.scale = c.scale;
        s.pixel_aspect = c.aspect;
        KOR_ScaleMap m;
        ASSERT_EQ(KOR_DisplayFit(s, c.w, c.h, &m), 0) << c.name;
        EXPECT_EQ(map_text(m), map_text(c.want)) << c.name;
        EXPECT_EQ(m.src_w, c.lw) << c.name;
        EXPECT_EQ(m.src_h, c.lh) << c.name;
    }
    KOR_ScaleMap m;
    EXPECT_EQ(KOR_DisplayFit(settings(0, 10, 16), 100, 100, &m), 1);
    EXPECT_EQ(KOR_DisplayFit(settings(10, 10, 16), 0, 100, &m), 1);
}

struct OpenCase {
    const char* name;
    int lw, lh, bpp, display_w, display_h, mode, scale, aspect;
    Uint32 border;
    int want_w, want_h;   // the display opened
};

const OpenCase kOpenCases[] = {
    {"2x window 16 bits", 320, 240, 16, 0, 0, KOR_SCALE_INTEGER, 2, KOR_PIXEL_SQUARE, 0, 640, 480},
    {"3x window 32 bits", 37, 23, 32, 0, 0, KOR_SCALE_INTEGER, 3, KOR_PIXEL_SQUARE, 0, 111, 69},
    {"5x with borders 32 bits", 37, 23, 32, 200, 150, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE, 0x336699, 200, 150},
    {"tall pixels 16 bits", 37, 23, 16, 100, 100, KOR_SCALE_INTEGER, 0, KOR_PIXEL_TALL, 0xFF0000, 100, 100},
    {"tall pixels window", 37, 23, 16, 0, 0, KOR_SCALE_INTEGER, 0, KOR_PIXEL_TALL, 0, 37, 46},
    {"aspect 32 bits", 37, 23, 32, 300, 100, KOR_SCALE_ASPECT, 0, KOR_PIXEL_SQUARE, 0x00FF00, 300, 100},
    {"fixed 3 with borders 16 bits", 37, 23, 16, 150, 90, KOR_SCALE_FIXED, 3, KOR_PIXEL_SQUARE, 0x123456, 150, 90},
    {"down onto a small display", 300, 200, 16, 100, 100, KOR_SCALE_INTEGER, 0, KOR_PIXEL_SQUARE, 0xFFFFFF, 100, 100},
};

KOR_DisplaySettings settings_of(const OpenCase& c)
{
    KOR_DisplaySettings s = settings(c.lw, c.lh, c.bpp);
    s.display_w = c.display_w;
    s.display_h = c.display_h;
    s.scale_mode = c.mode;
    s.scale = c.scale;
    s.pixel_aspect = c.aspect;
    s.border = c.border;
    return s;
}

TEST_F(Display, WholeAndPartialPresentsShowTheLogicalFrameAndNeverChangeIt)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* logical = KOR_DisplayOpen(settings_of(c));
        ASSERT_NE(logical, nullptr);
        const KOR_Display* d = KOR_DisplayCurrent();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->logical, logical);
        EXPECT_NE(d->display, logical);
        EXPECT_EQ(logical->w, c.lw);
        EXPECT_EQ(logical->h, c.lh);
        EXPECT_EQ(logical->format->BitsPerPixel, d->display->format->BitsPerPixel);
        EXPECT_EQ(logical->format->Rmask, d->display->format->Rmask);
        EXPECT_EQ(d->display->w, c.want_w);
        EXPECT_EQ(d->display->h, c.want_h);
        // Opened: the borders and a blank picture are shown.
        EXPECT_EQ(check_display(*d, logical), "");

        pattern(logical, 1);
        std::vector<Uint32> drawn = kor_test::snapshot(logical);
        EXPECT_EQ(KOR_Present(logical), 0);
        EXPECT_EQ(check_display(*d, logical), "");
        EXPECT_SAME_PIXELS(drawn, kor_test::snapshot(logical), logical);

        // A new frame presented by rectangles at the edges: only they change.
        SDL_Surface* old = SDL_ConvertSurface(logical, logical->format, SDL_SWSURFACE);
        pattern(logical, 2);
        std::vector<SDL_Rect> rects = {
            {0, 0, 3, 2}, {(Sint16)(c.lw - 4), (Sint16)(c.lh - 3), 4, 3}, {(Sint16)(c.lw - 1), 0, 1, (Uint16)c.lh},
            {5, 5, 1, 1}, {-3, (Sint16)(c.lh - 2), 6, 10},
        };
        seams::reset();
        EXPECT_EQ(KOR_PresentRects(logical, (int)rects.size(), rects.data()), 0);
        std::vector<SDL_Rect> fresh;
        for (const SDL_Rect& r : rects) {
            SDL_Rect out;
            if (KOR_ScaleArea(d->map, &r, d->display->w, d->display->h, &out) == 0) fresh.push_back(out);
        }
        const std::vector<SDL_Rect>& updated = seams::state().updated_rects;
        ASSERT_EQ(updated.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); i++) {
            EXPECT_EQ(updated[i].x, fresh[i].x);
            EXPECT_EQ(updated[i].y, fresh[i].y);
            EXPECT_EQ(updated[i].w, fresh[i].w);
            EXPECT_EQ(updated[i].h, fresh[i].h);
        }
        EXPECT_EQ(check_display(*d, logical, old, fresh), "");
        SDL_FreeSurface(old);
        KOR_DisplayClose();
        EXPECT_EQ(KOR_DisplayCurrent(), nullptr);
    }
}

TEST_F(Display, OpenLogsWhatItOpenedAndRefusesSettingsOutOfRange)
{
    {
        StdoutCapture out;
        KOR_DisplaySettings s = settings(320, 240, 16);
        s.scale = 2;
        ASSERT_NE(KOR_DisplayOpen(s), nullptr);
        EXPECT_EQ(lines(out.finish()), std::vector<std::string>{
            "*KOR_Display.open: logical 320x240x16 on a 640x480 window, picture 640x480 at 0,0, scale 2x2"});
    }
    {
        StdoutCapture out;
        KOR_DisplaySettings s = settings(37, 23, 32);
        s.display_w = 150;
        s.display_h = 90;
        s.scale_mode = KOR_SCALE_FIXED;
        s.scale = 9;
        ASSERT_NE(KOR_DisplayOpen(s), nullptr);
        EXPECT_EQ(lines(out.finish()), (std::vector<std::string>{
            "*KOR_Display.open: Warning: scale 9 does not fit a 150x90 display; using the largest that fits",
            "*KOR_Display.open: logical 37x23x32 on a 150x90 window, picture 111x69 at 19,10, scale 3x3"}));
    }
    {
        StdoutCapture out;
        KOR_DisplaySettings s = settings(37, 23, 32);
        s.display_w = 300;
        s.display_h = 100;
        s.scale_mode = KOR_SCALE_ASPECT;
        ASSERT_NE(KOR_DisplayOpen(s), nullptr);
        EXPECT_EQ(lines(out.finish()), std::vector<std::string>{
            "*KOR_Display.open: logical 37x23x32 on a 300x100 window, picture 160x100 at 70,0, any ratio"});
    }
    KOR_DisplaySettings bad[] = {settings(0, 240, 16), settings(320, 20000, 16), settings(320, 240, 12),
                                 settings(320, 240, 16), settings(320, 240, 16), settings(320, 240, 16),
                                 settings(320, 240, 16)};
    bad[3].scale = -1;
    bad[4].scale_mode = 7;
    bad[5].pixel_aspect = 3;
    bad[6].display_w = -5;
    for (const KOR_DisplaySettings& s : bad) {
        StdoutCapture out;
        EXPECT_EQ(KOR_DisplayOpen(s), nullptr);
        std::vector<std::string> got = lines(out.finish());
        ASSERT_EQ(got.size(), 1u);
        EXPECT_THAT(got[0], StartsWith("*KOR_Display.open: ERROR settings out of range: logical ")) << got[0];
        EXPECT_EQ(KOR_DisplayCurrent(), nullptr);
    }
}

TEST_F(Display, WithoutALogicalDisplayPresentsAreSdlsOwn)
{
    SDL_Surface* screen = kor_test::open_display(64, 48, 32);
    ASSERT_NE(screen, nullptr);
    SDL_Rect rects[2] = {{1, 2, 3, 4}, {10, 11, 5, 6}};
    EXPECT_EQ(KOR_Present(screen), 0);
    EXPECT_EQ(KOR_PresentRects(screen, 2, rects), 0);
    ASSERT_EQ(seams::state().updated_rects.size(), 2u);
    EXPECT_EQ(seams::state().updated_rects[1].x, 10);
    EXPECT_EQ(seams::state().updated_rects[1].w, 5);
    EXPECT_EQ(KOR_PresentRects(screen, 0, NULL), 0);
    StdoutCapture out;
    EXPECT_EQ(KOR_Present(NULL), 1);
    EXPECT_EQ(KOR_PresentRects(screen, -1, rects), 1);
    EXPECT_EQ(KOR_PresentRects(screen, 2, NULL), 1);
    EXPECT_EQ(lines(out.finish()), (std::vector<std::string>{
        "*KOR_Present: ERROR no surface to present",
        "*KOR_PresentRects: ERROR nothing to present: surface given, -1 rectangles",
        "*KOR_PresentRects: ERROR nothing to present: surface given, 2 rectangles (null)"}));
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30;
    e.motion.y = 20;
    EXPECT_EQ(KOR_DisplayEvent(&e), 0);
    EXPECT_EQ(e.motion.x, 30);
    EXPECT_EQ(e.motion.y, 20);
}

// The mouse points at what is shown: at every display pixel of the picture
// the logical pixel it maps to is the one shown there; on the borders it is
// held to the picture's nearest edge.
TEST_F(Display, MousePositionsAreLogicalAtEveryScaleAndBorder)
{
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* logical = KOR_DisplayOpen(settings_of(c));
        ASSERT_NE(logical, nullptr);
        const KOR_Display* d = KOR_DisplayCurrent();
        pattern(logical, 5);
        KOR_Present(logical);
        const KOR_ScaleMap& m = d->map;
        int failures = 0;
        for (int y = 0; y < d->display->h && failures < 3; y++) {
            for (int x = 0; x < d->display->w && failures < 3; x++) {
                int lx = -1, ly = -1;
                int inside = KOR_DisplayToLogical(x, y, &lx, &ly);
                bool want_inside = x >= m.dst_x && y >= m.dst_y && x < m.dst_x + m.dst_w && y < m.dst_y + m.dst_h;
                EXPECT_EQ(inside, want_inside ? 1 : 0) << x << "," << y;
                ASSERT_TRUE(lx >= 0 && ly >= 0 && lx < c.lw && ly < c.lh) << x << "," << y;
                if (want_inside && pixel_at(logical, lx, ly) != pixel_at(d->display, x, y)) {
                    ADD_FAILURE() << "display " << x << "," << y << " maps to " << lx << "," << ly
                                  << ", which is not the pixel shown there";
                    failures++;
                }
                if (!want_inside) {
                    int ex = x < m.dst_x ? 0 : x >= m.dst_x + m.dst_w ? c.lw - 1 : -1;
                    int ey = y < m.dst_y ? 0 : y >= m.dst_y + m.dst_h ? c.lh - 1 : -1;
                    if ((ex >= 0 && lx != ex) || (ey >= 0 && ly != ey)) {
                        ADD_FAILURE() << "border " << x << "," << y << " maps to " << lx << "," << ly;
                        failures++;
                    }
                }
            }
        }
        // Events: motion (with relative motion in logical pixels) and buttons.
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = (Uint16)(m.dst_x + m.dst_w - 1);
        e.motion.y = (Uint16)(m.dst_y + m.dst_h - 1);
        // The last column and row of the picture (of a picture scaled down,
        // not always the last logical ones).
        const int last_x = (int)((long long)(m.dst_w - 1) * c.lw / m.dst_w);
        const int last_y = (int)((long long)(m.dst_h - 1) * c.lh / m.dst_h);
        EXPECT_EQ(KOR_DisplayEvent(&e), 0);
        EXPECT_EQ(e.motion.x, last_x);
        EXPECT_EQ(e.motion.y, last_y);
        e.motion.x = (Uint16)m.dst_x;
        e.motion.y = (Uint16)m.dst_y;
        KOR_DisplayEvent(&e);
        EXPECT_EQ(e.motion.x, 0);
        EXPECT_EQ(e.motion.xrel, -last_x);
        EXPECT_EQ(e.motion.yrel, -last_y);
        memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.x = (Uint16)(d->display->w - 1);
        e.button.y = 0;
        EXPECT_EQ(KOR_DisplayEvent(&e), 0);
        EXPECT_EQ(e.button.x, m.dst_x + m.dst_w < d->display->w ? c.lw - 1 : last_x);
        EXPECT_EQ(e.button.y, 0);
        KOR_DisplayClose();
    }
}

TEST_F(Display, AResizeReFitsAndKeepsThePicture)
{
    KOR_DisplaySettings s = settings(37, 23, 16);
    s.scale = 2;
    s.resizable = 1;
    s.border = 0x204060;
    SDL_Surface* logical = KOR_DisplayOpen(s);
    ASSERT_NE(logical, nullptr);
    pattern(logical, 3);
    KOR_Present(logical);
    std::vector<Uint32> drawn = kor_test::snapshot(logical);
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 200;
    e.resize.h = 101;
    EXPECT_EQ(KOR_DisplayEvent(&e), 1);
    const KOR_Display* d = KOR_DisplayCurrent();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->logical, logical);
    EXPECT_EQ(d->display->w, 200);
    EXPECT_EQ(d->display->h, 101);
    EXPECT_EQ(map_text(d->map), "148x92 at 26,4");  // 5x fits the width, 4x the height: 4x
    EXPECT_EQ(d->scale_x, 4);
    EXPECT_EQ(check_display(*d, logical), "");
    EXPECT_SAME_PIXELS(drawn, kor_test::snapshot(logical), logical);
    EXPECT_EQ(KOR_DisplayResize(0, 10), 1);
    EXPECT_EQ(d->display->w, 200);
}

TEST_F(Display, AltEnterTogglesFullscreenAndIsNotAButton)
{
    KOR_DisplaySettings s = settings(37, 23, 32);
    s.scale = 3;
    SDL_Surface* logical = KOR_DisplayOpen(s);
    ASSERT_NE(logical, nullptr);
    pattern(logical, 4);
    KOR_Present(logical);
    KOR_Input input;
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    EXPECT_EQ(input.poll(), 1);
    const KOR_Display* d = KOR_DisplayCurrent();
    EXPECT_EQ(d->fullscreen, 1);
    EXPECT_FALSE(input.pressed(GP2X_BUTTON_START));
    EXPECT_EQ(check_display(*d, logical), "");
    EXPECT_EQ(d->logical, logical);
    // Return alone is START; Alt+Enter again goes back to the 3x window.
    e.key.keysym.mod = KMOD_NONE;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    input.poll();
    EXPECT_TRUE(input.pressed(GP2X_BUTTON_START));
    EXPECT_EQ(d->fullscreen, 1);
    EXPECT_EQ(KOR_DisplayToggleFullscreen(), 0);
    EXPECT_EQ(d->fullscreen, 0);
    EXPECT_EQ(d->display->w, 111);
    EXPECT_EQ(d->display->h, 69);
    EXPECT_EQ(check_display(*d, logical), "");
}

// The other depths go through the general path (8 and 24 bits) or as 16
// bits (15); classic SDL's dummy driver holds no 15-bit display.
TEST_F(Display, EveryOtherDepthPresentsToo)
{
    for (int bpp : {8, 15, 24}) {
        SCOPED_TRACE(bpp);
        KOR_DisplaySettings s = settings(37, 23, bpp);
        s.scale = 2;
        s.border = 0xFFFFFF;
        s.display_w = 90;
        s.display_h = 60;
        kor_test::StdoutCapture out;
        SDL_Surface* logical = KOR_DisplayOpen(s);
        std::string log = out.finish();
        if (logical == NULL && bpp == 15) {
            // sdl12-compat opens no 15-bit display: a failure that says so.
            EXPECT_THAT(log, HasSubstr("*KOR_Display.open: ERROR cannot open a 90x60x15 display: ")) << log;
            EXPECT_EQ(KOR_DisplayCurrent(), nullptr);
            continue;
        }
        ASSERT_NE(logical, nullptr) << log;
        const KOR_Display* d = KOR_DisplayCurrent();
        EXPECT_EQ(logical->format->BytesPerPixel, d->display->format->BytesPerPixel);
        pattern(logical, 8);
        EXPECT_EQ(KOR_Present(logical), 0);
        EXPECT_EQ(check_display(*d, logical), "");
        KOR_DisplayClose();
    }
}

// KOR_SpritePresent on the logical display scales and shows only the
// sprite's rectangle; the rest of the display keeps the frame before.
TEST_F(Display, SpritePresentScalesOnlyTheSpritesRectangles)
{
    KOR_DisplaySettings s = settings(40, 30, 16);
    s.display_w = 100;
    s.display_h = 80;
    s.border = 0x102030;
    SDL_Surface* logical = KOR_DisplayOpen(s);
    ASSERT_NE(logical, nullptr);
    const KOR_Display* d = KOR_DisplayCurrent();
    ASSERT_EQ(map_text(d->map), "80x60 at 10,10");
    kor_test::TempDir dir;
    KOR_SpriteBase set;
    ASSERT_TRUE(kor_test::sprites::solid_set(dir, set, {100}, 4, 4));
    KOR_Sprite sprite;
    sprite.init(&set, logical);
    pattern(logical, 6);
    KOR_Present(logical);
    SDL_Surface* before = SDL_ConvertSurface(logical, logical->format, SDL_SWSURFACE);
    sprite.set(5, 6);
    sprite.updateBG();
    sprite.draw();
    pattern(logical, 7);  // drawn but not presented: only the sprite's rectangle may show it
    SDL_Rect sprite_rect = {5, 6, 4, 4};
    SDL_FillRect(logical, &sprite_rect, SDL_MapRGB(logical->format, 40, 200, 90));
    seams::reset();
    KOR_SpritePresent(logical, &sprite, 1);
    ASSERT_EQ(seams::state().updated_rects.size(), 1u);
    const SDL_Rect& u = seams::state().updated_rects[0];
    EXPECT_EQ(u.x, 20);
    EXPECT_EQ(u.y, 22);
    EXPECT_EQ(u.w, 8);
    EXPECT_EQ(u.h, 8);
    EXPECT_EQ(check_display(*d, logical, before, {u}), "");
    SDL_FreeSurface(before);
    sprite.free();
    set.free();
}

}  // namespace

// ---------------------------------------------------------------------------
// In a real X window
// ---------------------------------------------------------------------------

using kor_test::HasSubstr;

namespace {

const std::string kProbe = std::string(KOR_TEST_BINARY_DIR) + "/probes/kor_display_probe";
const char* const kXvfbRun = "/usr/bin/xvfb-run";
const char* const kServer = "-screen 0 1024x768x24 -nolisten tcp";

// The display number xvfb-run starts looking for a free one from: its own
// per process, since two xvfb-run -a started at once (the suite's two SDL
// variants side by side) may both take the first free number.
std::string first_display()
{
    return std::to_string(100 + getpid() % 20000);
}

TEST(DisplayX11, ResizeAndFullscreenKeepThePicture)
{
    if (access(kXvfbRun, X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed (tools/setup-deps installs xvfb)";
    kor_test::RunResult server = kor_test::run_program({kXvfbRun, "-a", "-n", first_display(), "-s", kServer, "/bin/true"}, {}, "", true);
    if (server.status != 0) GTEST_SKIP() << "no X server can be started here: " << server.err;
    for (const char* bpp : {"16", "32"}) {
        // The X libraries and their drivers keep allocations to the end of
        // the process; leaks of the toolkit are checked under the dummy driver.
        const char* asan = getenv("ASAN_OPTIONS");
        std::string no_leaks = std::string(asan != NULL ? asan : "") + (asan != NULL && *asan ? ":" : "") +
                               "detect_leaks=0";
        // A server that another test's xvfb-run took over as it started
        // leaves the probe without a display: that run says nothing of the
        // toolkit and is tried again.
        kor_test::RunResult r;
        for (int attempt = 0; attempt < 3; attempt++) {
            r = kor_test::run_program({kXvfbRun, "-a", "-n", first_display(), "-s", kServer, kProbe, bpp},
                                      {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", no_leaks}});
            if (r.out.find("Couldn't open X11 display") == std::string::npos) break;
        }
        EXPECT_EQ(r.status, 0) << bpp << " bits:\n" << r.out;
        std::vector<std::string> ok;
        for (const std::string& line : kor_test::lines(r.out))
            if (line.rfind("probe: ok ", 0) == 0) ok.push_back(line.substr(10, line.find(':', 10) - 10));
        EXPECT_EQ(ok, (std::vector<std::string>{"opened", "resized", "fullscreen", "presented fullscreen",
                                                "windowed again"}))
            << bpp << " bits:\n" << r.out;
        EXPECT_THAT(r.out, HasSubstr("probe: ok resized: 170x120, picture 148x92 at 11,14")) << r.out;
        EXPECT_THAT(r.out, HasSubstr("probe: ok windowed again: 170x120, picture 148x92 at 11,14"))
            << r.out;
    }
}

}  // namespace
