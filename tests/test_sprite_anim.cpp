// Animated sprites: frame stepping against a hand-driven tick clock, the
// background buffer, and sprites that have nothing to show.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"

using namespace kor_test::sprites;
using kor_test::fill;
using kor_test::rgb_at;
using kor_test::snapshot;

namespace {

// Each test gets a new fixture object, so the 320x240 display is opened again for every test and
// pixels drawn by one test don't reach the next.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(320, 240);
        // A fatal failure here makes googletest skip the test body but still run TearDown, so the
        // bodies may use screen without checking it.
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        seams::real_clock();
        seams::reset();
    }
    SDL_Surface* screen = nullptr;
};

// A float holds every whole number only up to 2^24: 2^24 + 1 rounds back to 2^24. Ticks past this
// point show whether deadlines lose milliseconds. Past 2^31 a tick no longer fits a signed 32-bit
// int.
const Uint32 k2p24 = 1u << 24;
const Uint32 k2p31 = 1u << 31;

// draws and frames run in parallel. The test loops over draws and indexes frames with the same
// number unchecked, so both lists need the same length.
struct TimingCase {
    const char* what;
    std::vector<int> pauses;
    float speed;
    bool fresh;                 // true: never rewound, last change at tick 0
    Uint32 start;               // tick of rewind() (ignored when fresh)
    std::vector<Uint32> draws;  // ticks of the draws, relative to start
    std::vector<int> frames;    // frame shown by each draw
};

// A step needs more than pause times speed to have passed since the last change, and the next
// pause counts from the draw that stepped, not from the missed deadline. In the first row the draw
// at 120 steps to frame 1, 180 is only 60 ms later, 240 steps to frame 2 and 360 wraps to 0; 420
// therefore still shows 0, although a fixed 100 ms grid would have moved on at 400. With pauses of
// 3 at speed 0.5 the deadline is 1.5 ms after the change, so draws at 2 and 4 step.
const std::vector<TimingCase> kTiming = {
    {"100 ms pauses drawn every 60 ms change on every second draw", {100, 100, 100}, 1.0f, false, 0,
     {60, 120, 180, 240, 300, 360, 420, 480}, {0, 1, 1, 2, 2, 0, 0, 1}},
    {"strictly after the deadline", {100, 100}, 1.0f, false, 500, {100, 101, 201, 202}, {0, 1, 1, 0}},
    {"speed 2.0 doubles the pause", {100, 100}, 2.0f, false, 0, {150, 200, 201, 401, 402}, {0, 0, 1, 1, 0}},
    {"speed 0.5 halves it", {100, 100, 100}, 0.5f, false, 0, {50, 51, 101, 102, 153}, {0, 1, 1, 2, 0}},
    {"speed 0.0 steps on every draw a millisecond after the last change", {100, 100, 100}, 0.0f, false, 1000,
     {0, 1, 1, 2, 3}, {0, 1, 1, 2, 0}},
    {"each frame's own pause", {10, 300, 20}, 1.0f, false, 0, {11, 300, 312, 320, 333}, {1, 1, 2, 2, 0}},
    {"one step per draw however late", {100, 100, 100}, 1.0f, false, 0, {5000, 5001, 5002}, {1, 1, 1}},
    {"a fresh sprite steps on its first draw past frame 0's pause", {100, 100}, 1.0f, true, 0, {100, 101},
     {0, 1}},
    {"a fresh sprite at a late tick", {100, 100}, 1.0f, true, 0, {k2p31 + 7, k2p31 + 8}, {1, 1}},
    {"past 2^24 ms the deadline keeps whole milliseconds", {100, 100}, 1.0f, false, k2p24 + 1,
     {99, 100, 101, 201, 202}, {0, 0, 1, 1, 0}},
    {"past 2^24 ms with a fractional pause", {3, 3, 3}, 0.5f, false, k2p24 + 3, {1, 2, 3, 4, 5}, {0, 1, 1, 2, 2}},
    {"past 2^31 ms a draw steps only when due", {100, 100}, 1.0f, false, k2p31 + 5, {1, 50, 100, 101, 150},
     {0, 0, 0, 1, 1}},
    {"across the tick counter's wrap", {100, 100, 100}, 1.0f, false, 0xFFFFFFFFu - 30,
     {20, 31, 100, 101, 150, 202}, {0, 0, 0, 1, 1, 2}},
};

}  // namespace

TEST_F(SpriteTest, FramesStepAgainstTheClock)
{
    for (const TimingCase& c : kTiming) {
        SCOPED_TRACE(c.what);
        TempDir d;
        KOR_SpriteBase set;
        ASSERT_TRUE(solid_set(d, set, c.pauses));
        // The clock is set before rewind(), because the frame's pause is counted from the tick at
        // which rewind() runs.
        seams::use_virtual_clock(c.fresh ? 0 : c.start);
        KOR_Sprite s;
        s.init(&set, screen);
        s.setSpeed(c.speed);
        s.set(5, 7);
        if (!c.fresh) s.rewind();
        for (size_t i = 0; i < c.draws.size(); i++) {
            SCOPED_TRACE("draw " + std::to_string(i));
            // The sum is unsigned and may wrap: in the last row the draw at 31 lands on tick 0.
            seams::set_clock(c.fresh ? c.draws[i] : c.start + c.draws[i]);
            // Clearing to black keeps the colour left by an earlier draw from passing the pixel
            // check below.
            fill(screen, {0, 0, 0});
            s.draw();
            EXPECT_EQ(s.getFrame(), c.frames[i]);
            EXPECT_EQ(rgb_at(screen, 5, 7), frame_colour(c.frames[i]));
        }
        s.free();
        set.free();
    }
}

TEST_F(SpriteTest, StartStopToggleAndRewind)
{
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(solid_set(d, set, {100, 100, 100}));
    seams::use_virtual_clock(0);
    KOR_Sprite s;
    s.init(&set, screen);
    s.setSpeed(1.0f);
    EXPECT_EQ(s.getSpeed(), 1.0f);

    seams::set_clock(150);
    s.stopAnim();
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);  // stopped: no step although due
    // Same tick as the stopped draw: 150 is already past the 100 ms pause, so once running again
    // the sprite steps at once.
    s.toggleAnim();
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    // Stopped again, the sprite keeps frame 1 though 850 ms have gone by since its change at tick
    // 150.
    s.toggleAnim();
    seams::set_clock(1000);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.startAnim();
    s.setFrame(2);
    s.rewind();  // frame 0, its pause from tick 1000
    // Exactly 100 ms after the rewind is not yet due, since the deadline must be passed; tick 1101
    // is the first that steps.
    seams::set_clock(1100);
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);
    seams::set_clock(1101);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.free();

    // A single frame does not start by itself; started, it wraps to itself.
    TempDir one;
    KOR_SpriteBase single;
    ASSERT_TRUE(solid_set(one, single, {10}));
    KOR_Sprite t;
    t.init(&single, screen);
    seams::set_clock(5000);
    t.draw();
    EXPECT_EQ(t.getFrame(), 0);
    t.startAnim();
    t.draw();
    EXPECT_EQ(t.getFrame(), 0);
    t.free();
    single.free();
    set.free();
}

TEST_F(SpriteTest, DrawGoesWhereThePositionSays)
{
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(solid_set(d, set, {100}, 3, 2));
    KOR_Sprite s;
    s.init(&set, screen);
    struct Step {
        void (*move)(KOR_Sprite&);
        int x, y;
    };
    // The steps build on each other, so their order matters: xadd(-4) expects 6 because the step
    // before left x at 10.
    const Step steps[] = {
        {[](KOR_Sprite& k) { k.set(10, 20); }, 10, 20},
        {[](KOR_Sprite& k) { k.xadd(-4); }, 6, 20},
        {[](KOR_Sprite& k) { k.yadd(5); }, 6, 25},
        {[](KOR_Sprite& k) { k.xset(100); }, 100, 25},
        {[](KOR_Sprite& k) { k.yset(0); }, 100, 0},
    };
    for (const Step& st : steps) {
        st.move(s);
        EXPECT_EQ(s.getx(), (float)st.x);
        EXPECT_EQ(s.gety(), (float)st.y);
        fill(screen, {0, 0, 0});
        s.draw();
        EXPECT_EQ(rgb_at(screen, st.x, st.y), frame_colour(0));
        // The frame is 3 by 2, so x + 2, y + 1 is its last pixel and x + 3 the first one outside.
        // The x - 1 probe needs every step to keep x at 1 or more.
        EXPECT_EQ(rgb_at(screen, st.x + 2, st.y + 1), frame_colour(0));
        EXPECT_EQ(rgb_at(screen, st.x + 3, st.y + 1), (RGB{0, 0, 0}));
        EXPECT_EQ(rgb_at(screen, st.x - 1, st.y), (RGB{0, 0, 0}));
    }
    s.free();
    set.free();
}

TEST_F(SpriteTest, MovesSaturateAtTheIntLimits)
{
    // xadd and yadd hold the position at INT_MAX and INT_MIN (the sanitizer
    // build traps a signed overflow); a move back from the limit is exact.
    struct Move {
        int x0, y0, dx, dy;
        long long x, y;
    };
    // The fourth row crosses the whole range without saturating: INT_MAX + INT_MIN is -1 on both
    // axes.
    const Move moves[] = {
        {INT_MAX, INT_MAX, 1, 1, INT_MAX, INT_MAX},
        {INT_MAX - 1, INT_MIN + 1, 5, -5, INT_MAX, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, -1, -1},
        {0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN},
        {-10, 10, 3, -3, -7, 7},
    };
    // Never bound to a frame set or a display: moving and reading the position need neither.
    KOR_Sprite s;
    for (const Move& m : moves) {
        s.set(m.x0, m.y0);
        s.xadd(m.dx);
        s.yadd(m.dy);
        // As a float INT_MAX rounds to 2^31, as do its near neighbours, so this comparison can't
        // prove the exact limit. The moves back to small numbers below do that.
        EXPECT_EQ(s.getx(), (float)m.x) << m.x0 << " + " << m.dx;
        EXPECT_EQ(s.gety(), (float)m.y) << m.y0 << " + " << m.dy;
    }
    // Back by one from the limit shows the position was held, not wrapped.
    s.set(INT_MAX, INT_MIN);
    s.xadd(100);
    s.yadd(-100);
    // From a held INT_MAX this leaves 5, and INT_MIN + INT_MAX leaves -1; both are small enough
    // for a float to hold exactly.
    s.xadd(-(INT_MAX - 5));
    s.yadd(INT_MAX);
    EXPECT_EQ(s.getx(), 5.0f);
    EXPECT_EQ(s.gety(), -1.0f);
}

// A keyed frame drawn over a patterned target, with key-coloured target
// pixels under it, at positions inside and clipped by each edge.
TEST_F(SpriteTest, ClearBGRestoresTheSavedBackgroundExactly)
{
    check_background_restored_everywhere(screen);
}

TEST_F(SpriteTest, ClearBGPutsBackOnlyWhatWasSaved)
{
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(solid_set(d, set, {100, 100}, 6, 6));
    seams::use_virtual_clock(0);
    struct Case {
        const char* what;
        bool draw, save;
    };
    const Case cases[] = {
        {"neither drawn nor saved", false, false},
        {"drawn, never saved", true, false},
        {"saved, never drawn", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kor_test::fill_pattern(screen);
        KOR_Sprite s;
        s.init(&set, screen);
        s.set(20, 20);
        if (c.save) s.updateBG();
        if (c.draw) s.draw();
        // Taken after the save and the draw, so clearBG must leave the screen as it stands. In the
        // drawn but never saved case the sprite's pixels have to stay.
        std::vector<Uint32> before = snapshot(screen);
        s.clearBG();
        EXPECT_SAME_PIXELS(before, snapshot(screen), screen);
        s.free();
    }
    set.free();
}

// Sprites without a usable frame read no frame and draw nothing.
TEST_F(SpriteTest, SpritesWithNothingToShow)
{
    TempDir good, empty, broken;
    KOR_SpriteBase set, none, failed, unbuilt, freed;
    ASSERT_TRUE(solid_set(good, set, {100, 100}, 8, 8));
    empty.write("info", "FILES: 0\n");
    ASSERT_EQ(load(none, empty.path()).rc, 0);
    broken.write("info", "FILES: 2\nmissing.png 10 0 0 0\n");
    ASSERT_EQ(load(failed, broken.path()).rc, -1);
    // Reuses the directory of the zero-frame set, so it has to follow the loading of none.
    ASSERT_TRUE(solid_set(empty, freed, {100}, 8, 8));
    freed.free();

    struct Case {
        const char* what;
        KOR_SpriteBase* base;
        bool bind;
        int frame;
        // Size belongs to the set rather than the current frame: an index of -1 or 2 in a loaded
        // two-frame set still reports 8.
        int size;  // getw/geth
    };
    const Case cases[] = {
        {"never initialised", nullptr, false, 0, 0},
        {"no frame set", nullptr, true, 0, 0},
        {"frame set never loaded", &unbuilt, true, 0, 0},
        {"frame set of 0 frames", &none, true, 0, 0},
        {"frame set whose first frame failed", &failed, true, 0, 0},
        {"frame set released", &freed, true, 0, 0},
        {"frame index -1", &set, true, -1, 8},
        {"frame index past the last", &set, true, 2, 8},
    };
    seams::use_virtual_clock(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kor_test::fill_pattern(screen);
        std::vector<Uint32> before = snapshot(screen);
        KOR_Sprite s;
        if (c.bind) s.init(c.base, screen);
        // Speed 0 on a running animation with a second between draws makes every draw due for a
        // step, yet getFrame() must still return the index given to setFrame().
        s.setSpeed(0.0f);
        s.startAnim();
        s.setFrame(c.frame);
        for (Uint32 t = 1; t < 4; t++) {
            seams::set_clock(t * 1000);
            s.updateBG();
            s.draw();
            s.clearBG();
        }
        EXPECT_SAME_PIXELS(before, snapshot(screen), screen);
        EXPECT_EQ(s.getFrame(), c.frame);
        EXPECT_EQ(s.getw(), c.size);
        EXPECT_EQ(s.geth(), c.size);
        s.free();
    }

    // No target: nothing is drawn anywhere, and nothing breaks.
    KOR_Sprite s;
    s.init(&set, NULL);
    s.updateBG();
    s.draw();
    s.clearBG();
    s.free();
    set.free();
    none.free();
    failed.free();
}

TEST_F(SpriteTest, DrawingMakesAndReleasesNoSurface)
{
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(solid_set(d, set, {5, 5, 5}, 16, 16));
    seams::use_virtual_clock(0);
    KOR_Sprite s;
    s.init(&set, screen);
    s.setSpeed(1.0f);
    // Read after init(), which makes a surface for the background buffer; the loop is then
    // measured from there.
    long made = seams::state().surfaces_created, freed = seams::state().surfaces_freed;
    for (Uint32 t = 0; t < 1000; t++) {
        // Ticks advance by 3 ms against pauses of 5, so the frame changes on every second draw: 3
        // is too early, 6 is due.
        seams::set_clock(t * 3);
        // x runs from 0 to 299, which keeps the 16 pixel wide frame inside the 320 pixel display.
        s.xset((int)(t % 300));
        // The old background goes back before the new one is saved. Successive positions mostly
        // overlap, so saving first would store the sprite's own pixels as background.
        s.clearBG();
        s.updateBG();
        s.draw();
    }
    EXPECT_EQ(seams::state().surfaces_created, made);
    EXPECT_EQ(seams::state().surfaces_freed, freed);

    // A second init replaces the background buffer; free is safe to repeat.
    s.init(&set, screen);
    EXPECT_EQ(seams::state().surfaces_created, made + 1);
    EXPECT_EQ(seams::state().surfaces_freed, freed + 1);
    s.free();
    s.free();
    // One release came from the second init() and one from the first free(); the repeated free()
    // adds none.
    EXPECT_EQ(seams::state().surfaces_freed, freed + 2);
    set.free();
}
