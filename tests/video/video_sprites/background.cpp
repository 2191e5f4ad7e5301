// A sprite's background buffer: saving (updateBG) and restoring (clearBG)
// are row copies that must put on the target exactly what SDL_UpperBlit of
// the same rectangles into and out of a plain buffer puts there, at every
// position (inside, across each edge and corner, fully outside), with and
// without a clip rectangle on the target, on 16- and 32-bit targets, for
// frames of different sizes (the buffer covers the largest), and on a target
// whose format is not the frames'. Also what a sprite reports as changed and
// what KOR_SpritePresent hands to SDL_UpdateRects.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"

using namespace kor_test::sprites;
using kor_test::snapshot;

namespace {

const int kW = 160, kH = 120;

// Frame 0 is 12 x 10; frame 1 is larger both ways, frame 2 narrower and
// taller: the buffer is 20 x 24, larger than any single frame.
const int kFrameW[] = {12, 20, 8};
const int kFrameH[] = {10, 16, 24};
const int kBufW = 20, kBufH = 24;

bool frame_set(const TempDir& d, KOR_SpriteBase& set)
{
    std::string info = "FILES: 3\n";
    for (int i = 0; i < 3; i++) {
        Image img(kFrameW[i], kFrameH[i], kMagenta);
        img.fill_rect(1, 1, kFrameW[i] - 2, kFrameH[i] - 2, frame_colour(i));
        std::string name = "f" + std::to_string(i) + ".png";
        if (!img.save_png(d.file(name))) return false;
        info += name + " 100 255 0 255\n";
    }
    d.write("info", info);
    return load(set, d.path()).rc == 0;
}

// A target with a pattern that differs at every pixel, and a quick way back
// to it.
class Target {
public:
    explicit Target(SDL_Surface* s) : s_(s)
    {
        kor_test::fill_pattern(s_);
        copy_ = SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, s->format->BitsPerPixel, s->format->Rmask,
                                     s->format->Gmask, s->format->Bmask, s->format->Amask);
        if (copy_ != NULL) SDL_BlitSurface(s_, NULL, copy_, NULL);
    }
    ~Target() { SDL_FreeSurface(copy_); }
    bool ready() const { return copy_ != NULL; }
    void reset()
    {
        SDL_SetClipRect(s_, NULL);
        SDL_BlitSurface(copy_, NULL, s_, NULL);
    }

private:
    SDL_Surface* s_;
    SDL_Surface* copy_ = NULL;
};

struct Position {
    const char* name;
    int x, y;  // of the sprite's top-left corner, for a 160 x 120 target
};
const Position kPositions[] = {
    {"inside", 60, 40},
    {"across the left edge", -7, 40},
    {"across the right edge", kW - 9, 40},
    {"across the top edge", 60, -5},
    {"across the bottom edge", 60, kH - 11},
    {"top-left corner", -13, -17},
    {"top-right corner", kW - 3, -2},
    {"bottom-left corner", -1, kH - 1},
    {"bottom-right corner", kW - 15, kH - 20},
    {"just off the left", -kBufW, 40},
    {"just off the bottom", 60, kH},
    {"fully outside, far", -300, 500},
};

struct Clip {
    const char* name;
    SDL_Rect rect;  // w 0: none
    bool while_saving;
    bool while_restoring;
};
const Clip kClips[] = {
    {"no clip rectangle", {0, 0, 0, 0}, false, false},
    {"clip rectangle on the target", {13, 9, 101, 77}, true, true},
    {"clip rectangle set after saving", {50, 30, 40, 30}, false, true},
    {"clip rectangle lifted before restoring", {50, 30, 40, 30}, true, false},
};

void set_clip(SDL_Surface* s, const Clip& c, bool on)
{
    SDL_Rect r = c.rect;
    SDL_SetClipRect(s, on && c.rect.w ? &r : NULL);
}

// Covers the whole buffer's rectangle, whatever the clip rectangle.
void scribble(SDL_Surface* s, int x, int y)
{
    SDL_Rect clip = s->clip_rect;
    SDL_SetClipRect(s, NULL);
    SDL_Rect r = {(Sint16)x, (Sint16)y, kBufW, kBufH};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, 7, 250, 9));
    SDL_SetClipRect(s, &clip);
}


struct TargetKind {
    const char* name;
    int display_bpp;
    int surface_bpp;  // 0: the display itself; else an offscreen surface of this depth
};
const TargetKind kTargets[] = {
    {"32-bit display", 32, 0},
    {"16-bit display", 16, 0},
    {"16-bit surface, frames of a 32-bit display", 32, 16},
    {"32-bit surface, frames of a 16-bit display", 16, 32},
};

SDL_Surface* offscreen(int bpp)
{
    if (bpp == 16) return SDL_CreateRGBSurface(SDL_SWSURFACE, kW, kH, 16, 0xF800, 0x07E0, 0x001F, 0);
    return SDL_CreateRGBSurface(SDL_SWSURFACE, kW, kH, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}

}  // namespace

TEST(SpriteBackground, SaveAndRestoreEqualTheBlitsTheyReplace)
{
    for (const TargetKind& kind : kTargets) {
        SCOPED_TRACE(kind.name);
        SDL_Surface* display = kor_test::open_display(kW, kH, kind.display_bpp);
        ASSERT_NE(display, nullptr);
        SDL_Surface* own = kind.surface_bpp ? offscreen(kind.surface_bpp) : NULL;
        SDL_Surface* screen = own ? own : display;
        ASSERT_NE(screen, nullptr);
        TempDir d;
        KOR_SpriteBase set;
        ASSERT_TRUE(frame_set(d, set));  // in the display's format
        Target target(screen);
        ASSERT_TRUE(target.ready());
        SDL_PixelFormat* f = screen->format;
        SDL_Surface* ref = SDL_CreateRGBSurface(SDL_SWSURFACE, kBufW, kBufH, f->BitsPerPixel, f->Rmask, f->Gmask,
                                                f->Bmask, f->Amask);
        ASSERT_NE(ref, nullptr);
        KOR_Sprite sprite;
        sprite.init(&set, screen);
        sprite.stopAnim();
        EXPECT_EQ(sprite.getw(), kFrameW[0]);  // the size stays frame 0's
        EXPECT_EQ(sprite.geth(), kFrameH[0]);

        for (const Clip& c : kClips) {
            for (const Position& p : kPositions) {
                for (int frame = 0; frame < 3; frame++) {
                    SCOPED_TRACE(std::string(c.name) + ", " + p.name + ", frame " + std::to_string(frame));
                    // Drawn and restored: the target is as it was everywhere.
                    target.reset();
                    std::vector<Uint32> before = snapshot(screen);
                    set_clip(screen, c, c.while_saving);
                    sprite.setFrame(frame);
                    sprite.set(p.x, p.y);
                    sprite.updateBG();
                    sprite.draw();
                    set_clip(screen, c, c.while_restoring);
                    sprite.clearBG();
                    if (c.while_saving || !c.while_restoring) {
                        EXPECT_SAME_PIXELS(before, snapshot(screen), screen) << "before: blit, snapshot: toolkit";
                    }

                    // Saved, overwritten wholly, restored: as the blits do it.
                    target.reset();
                    set_clip(screen, c, c.while_saving);
                    SDL_Rect from = {(Sint16)p.x, (Sint16)p.y, kBufW, kBufH};
                    SDL_Rect at = {0, 0, 0, 0};
                    SDL_UpperBlit(screen, &from, ref, &at);
                    scribble(screen, p.x, p.y);
                    set_clip(screen, c, c.while_restoring);
                    SDL_Rect all = {0, 0, kBufW, kBufH};
                    SDL_Rect back = {(Sint16)p.x, (Sint16)p.y, 0, 0};
                    SDL_UpperBlit(ref, &all, screen, &back);
                    std::vector<Uint32> want = snapshot(screen);

                    target.reset();
                    set_clip(screen, c, c.while_saving);
                    sprite.updateBG();
                    sprite.draw();
                    scribble(screen, p.x, p.y);
                    set_clip(screen, c, c.while_restoring);
                    sprite.clearBG();
                    EXPECT_SAME_PIXELS(want, snapshot(screen), screen) << "want: blit, snapshot: toolkit";
                }
            }
        }
        SDL_SetClipRect(screen, NULL);
        sprite.free();
        set.free();
        SDL_FreeSurface(ref);
        SDL_FreeSurface(own);
    }
}

// What draw and clearBG wrote, as one rectangle inside the clip rectangle,
// until it is taken.
TEST(SpriteBackground, ChangedIsTheBoundingBoxOfWhatWasWritten)
{
    SDL_Surface* screen = kor_test::open_display(kW, kH, 32);
    ASSERT_NE(screen, nullptr);
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(frame_set(d, set));
    struct Case {
        const char* what;
        SDL_Rect clip;   // w 0: none
        int x0, y0;      // saved and drawn here first
        int x1, y1;      // then restored, moved here and drawn
        int frame;
        bool changed;
        SDL_Rect want;
    };
    const Case cases[] = {
        {"moved right", {0, 0, 0, 0}, 30, 40, 34, 41, 1, true, {30, 40, kBufW + 4, kBufH}},
        {"frame 0 drawn, the whole buffer restored", {0, 0, 0, 0}, 30, 40, 30, 40, 0, true, {30, 40, kBufW, kBufH}},
        {"across the top-left corner", {0, 0, 0, 0}, -5, -6, -4, -6, 0, true, {0, 0, kBufW - 5, kBufH - 6}},
        {"inside a clip rectangle", {35, 45, 10, 10}, 30, 40, 31, 40, 1, true, {35, 45, 10, 10}},
        {"fully outside", {0, 0, 0, 0}, -100, 300, -90, 300, 1, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Rect clip = c.clip;
        SDL_SetClipRect(screen, c.clip.w ? &clip : NULL);
        KOR_Sprite s;
        s.init(&set, screen);
        s.stopAnim();
        s.setFrame(c.frame);
        s.set(c.x0, c.y0);
        s.updateBG();
        s.draw();
        EXPECT_EQ(s.changed(NULL), c.changed ? 1 : 0);
        EXPECT_EQ(s.changed(NULL), 0);  // taken
        s.clearBG();
        s.set(c.x1, c.y1);
        s.updateBG();
        s.draw();
        SDL_Rect got = {1, 2, 3, 4};
        ASSERT_EQ(s.changed(&got), c.changed ? 1 : 0);
        if (c.changed) {
            EXPECT_EQ(got.x, c.want.x);
            EXPECT_EQ(got.y, c.want.y);
            EXPECT_EQ(got.w, c.want.w);
            EXPECT_EQ(got.h, c.want.h);
        } else {
            EXPECT_EQ(got.x, 1);  // left as it was
            EXPECT_EQ(got.w, 3);
        }
        s.free();
    }
    SDL_SetClipRect(screen, NULL);
    set.free();
}

TEST(SpriteBackground, PresentUpdatesWhatTheSpritesChanged)
{
    SDL_Surface* screen = kor_test::open_display(kW, kH, 32);
    ASSERT_NE(screen, nullptr);
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(frame_set(d, set));
    // More sprites than one batch of rectangles, some of them off the target.
    const int count = 150;
    std::vector<KOR_Sprite> sprites(count);
    int visible = 0;
    for (int i = 0; i < count; i++) {
        sprites[i].init(&set, screen);
        sprites[i].stopAnim();
        bool off = i % 7 == 3;
        sprites[i].set(off ? -200 : i % 140, off ? 0 : i % 100);
        visible += off ? 0 : 1;
        sprites[i].updateBG();
        sprites[i].draw();
    }
    seams::state().update_rects_calls = 0;
    seams::state().updated_rects.clear();
    KOR_SpritePresent(screen, sprites.data(), count);
    EXPECT_EQ((int)seams::state().updated_rects.size(), visible);
    EXPECT_EQ(seams::state().update_rects_calls, (visible + 63) / 64);
    const SDL_Rect& first = seams::state().updated_rects[0];
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.w, kFrameW[0]);
    EXPECT_EQ(first.h, kFrameH[0]);

    // Nothing changed since: nothing to update.
    seams::state().updated_rects.clear();
    KOR_SpritePresent(screen, sprites.data(), count);
    EXPECT_TRUE(seams::state().updated_rects.empty());
    KOR_SpritePresent(NULL, sprites.data(), count);
    KOR_SpritePresent(screen, NULL, count);
    KOR_SpritePresent(screen, sprites.data(), 0);
    EXPECT_TRUE(seams::state().updated_rects.empty());
    for (KOR_Sprite& s : sprites) s.free();
    set.free();
}
