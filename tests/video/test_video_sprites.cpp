// Animated sprites: frame stepping against a hand-driven tick clock, the
// background buffer, and sprites that have nothing to show.
//
// The sprite conveniences for games: binding with a position in one call,
// still frames, integer positions, and the scheduled animation whose frame
// changes fall on the deadlines of its schedule at any frame rate.
//
// Sprite collision on the middle 80 % boxes of frame 0's size.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_clock.h"
#include "kor_expect.h"
#include "sprite_fixture.h"

using namespace kor_test::sprites;
using kor_test::fill;
using kor_test::rgb_at;
using kor_test::snapshot;

namespace {

class Sprite : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        screen = kor_test::open_display(320, 240);
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        seams::real_clock();
        seams::reset();
    }
    SDL_Surface* screen = nullptr;
};

const Uint32 k2p24 = 1u << 24;
const Uint32 k2p31 = 1u << 31;

struct TimingCase {
    const char* what;
    std::vector<int> pauses;
    float speed;
    bool fresh;                 // true: never rewound, last change at tick 0
    Uint32 start;               // tick of rewind() (ignored when fresh)
    std::vector<Uint32> draws;  // ticks of the draws, relative to start
    std::vector<int> frames;    // frame shown by each draw
};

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

TEST_F(Sprite, FramesStepAgainstTheClock)
{
    for (const TimingCase& c : kTiming) {
        SCOPED_TRACE(c.what);
        TempDir d;
        KOR_SpriteBase set;
        ASSERT_TRUE(solid_set(d, set, c.pauses));
        seams::use_virtual_clock(c.fresh ? 0 : c.start);
        KOR_Sprite s;
        s.init(&set, screen);
        s.setSpeed(c.speed);
        s.set(5, 7);
        if (!c.fresh) s.rewind();
        for (size_t i = 0; i < c.draws.size(); i++) {
            SCOPED_TRACE("draw " + std::to_string(i));
            seams::set_clock(c.fresh ? c.draws[i] : c.start + c.draws[i]);
            fill(screen, {0, 0, 0});
            s.draw();
            EXPECT_EQ(s.getFrame(), c.frames[i]);
            EXPECT_EQ(rgb_at(screen, 5, 7), frame_colour(c.frames[i]));
        }
        s.free();
        set.free();
    }
}

TEST_F(Sprite, StartStopToggleAndRewind)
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
    s.toggleAnim();
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.toggleAnim();
    seams::set_clock(1000);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.startAnim();
    s.setFrame(2);
    s.rewind();  // frame 0, its pause from tick 1000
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

TEST_F(Sprite, DrawGoesWhereThePositionSays)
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
        EXPECT_EQ(rgb_at(screen, st.x + 2, st.y + 1), frame_colour(0));
        EXPECT_EQ(rgb_at(screen, st.x + 3, st.y + 1), (RGB{0, 0, 0}));
        EXPECT_EQ(rgb_at(screen, st.x - 1, st.y), (RGB{0, 0, 0}));
    }
    s.free();
    set.free();
}

TEST_F(Sprite, MovesSaturateAtTheIntLimits)
{
    // xadd and yadd hold the position at INT_MAX and INT_MIN (the sanitizer
    // build traps a signed overflow); a move back from the limit is exact.
    struct Move {
        int x0, y0, dx, dy;
        long long x, y;
    };
    const Move moves[] = {
        {INT_MAX, INT_MAX, 1, 1, INT_MAX, INT_MAX},
        {INT_MAX - 1, INT_MIN + 1, 5, -5, INT_MAX, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, -1, -1},
        {0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN},
        {-10, 10, 3, -3, -7, 7},
    };
    KOR_Sprite s;
    for (const Move& m : moves) {
        s.set(m.x0, m.y0);
        s.xadd(m.dx);
        s.yadd(m.dy);
        EXPECT_EQ(s.getx(), (float)m.x) << m.x0 << " + " << m.dx;
        EXPECT_EQ(s.gety(), (float)m.y) << m.y0 << " + " << m.dy;
    }
    // Back by one from the limit shows the position was held, not wrapped.
    s.set(INT_MAX, INT_MIN);
    s.xadd(100);
    s.yadd(-100);
    s.xadd(-(INT_MAX - 5));
    s.yadd(INT_MAX);
    EXPECT_EQ(s.getx(), 5.0f);
    EXPECT_EQ(s.gety(), -1.0f);
}

// A keyed frame drawn over a patterned target, with key-coloured target
// pixels under it, at positions inside and clipped by each edge.
TEST_F(Sprite, ClearBGRestoresTheSavedBackgroundExactly)
{
    check_background_restored_everywhere(screen);
}

TEST_F(Sprite, ClearBGPutsBackOnlyWhatWasSaved)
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
        std::vector<Uint32> before = snapshot(screen);
        s.clearBG();
        EXPECT_SAME_PIXELS(before, snapshot(screen), screen);
        s.free();
    }
    set.free();
}

// Sprites without a usable frame read no frame and draw nothing.
TEST_F(Sprite, SpritesWithNothingToShow)
{
    TempDir good, empty, broken;
    KOR_SpriteBase set, none, failed, unbuilt, freed;
    ASSERT_TRUE(solid_set(good, set, {100, 100}, 8, 8));
    empty.write("info", "FILES: 0\n");
    ASSERT_EQ(load(none, empty.path()).rc, 0);
    broken.write("info", "FILES: 2\nmissing.png 10 0 0 0\n");
    ASSERT_EQ(load(failed, broken.path()).rc, -1);
    ASSERT_TRUE(solid_set(empty, freed, {100}, 8, 8));
    freed.free();

    struct Case {
        const char* what;
        KOR_SpriteBase* base;
        bool bind;
        int frame;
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

TEST_F(Sprite, DrawingMakesAndReleasesNoSurface)
{
    TempDir d;
    KOR_SpriteBase set;
    ASSERT_TRUE(solid_set(d, set, {5, 5, 5}, 16, 16));
    seams::use_virtual_clock(0);
    KOR_Sprite s;
    s.init(&set, screen);
    s.setSpeed(1.0f);
    long made = seams::state().surfaces_created, freed = seams::state().surfaces_freed;
    for (Uint32 t = 0; t < 1000; t++) {
        seams::set_clock(t * 3);
        s.xset((int)(t % 300));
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
    EXPECT_EQ(seams::state().surfaces_freed, freed + 2);
    set.free();
}

// ---------------------------------------------------------------------------
// Scheduled animation, one-call binding, still frames
// ---------------------------------------------------------------------------

using namespace kor_test::sprites;

namespace {

// The schedule's cases, on the sprite cases' display and clock.
class SpriteSchedule : public Sprite {};

// The frame a schedule started at tick 0 shows at tick t: the frame whose
// span [start, start + pause * speed) holds t, the pauses repeating.
int scheduled_frame(const std::vector<int>& pauses, float speed, double t)
{
    double loop = 0;
    for (int p : pauses) loop += p * (double)speed;
    t = std::fmod(t, loop);
    for (size_t i = 0; i < pauses.size(); i++) {
        t -= pauses[i] * (double)speed;
        if (t < 0) return (int)i;
    }
    return 0;
}

}  // namespace

TEST_F(SpriteSchedule, FramesChangeAtTheDeadlinesAtAnyFrameRateWithoutDrift)
{
    struct Case {
        std::vector<int> pauses;
        float speed;
        int fps;
    };
    const std::vector<Case> cases = {
        {{120, 120, 120}, 1.0f, 60}, {{120, 120, 120}, 1.0f, 50}, {{120, 120, 120}, 1.0f, 144},
        {{120, 45, 200, 16}, 1.1f, 60}, {{120, 45, 200, 16}, 1.1f, 50}, {{120, 45, 200, 16}, 1.1f, 144},
        {{5, 7, 9, 11}, 1.0f, 60},  // pauses shorter than a frame: several steps a draw, still on time
    };
    const Uint32 start = 777;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps, " + std::to_string(c.pauses.size()) + " frames, speed " +
                     std::to_string(c.speed));
        TempDir d;
        KOR_SpriteBase set;
        {
            StdoutCapture quiet;
            ASSERT_TRUE(solid_set(d, set, c.pauses));
        }
        KOR_Sprite s;
        seams::use_virtual_clock(start);
        s.init(&set, screen, 10, 10);
        s.setSpeed(c.speed);
        s.setScheduled(1);
        int wrong = 0, first_wrong = -1, changes = 0, last = 0;
        for (int k = 0; k < 10000; k++) {
            // Frame k is drawn at its exact due time, rounded down to a millisecond.
            const Uint32 t = (Uint32)((long long)k * 1000 / c.fps);
            seams::set_clock(start + t);
            s.draw();
            if (s.getFrame() != last) changes++;
            last = s.getFrame();
            if (s.getFrame() != scheduled_frame(c.pauses, c.speed, t)) {
                if (first_wrong < 0) first_wrong = k;
                wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << "first at draw " << first_wrong;
        EXPECT_GT(changes, 100);
        s.free();
        set.free();
    }
}

TEST_F(SpriteSchedule, AStallLongerThanALoopStepsOnceAndStartsAfresh)
{
    TempDir d;
    KOR_SpriteBase set;
    {
        StdoutCapture quiet;
        ASSERT_TRUE(solid_set(d, set, {100, 100, 100}));
    }
    KOR_Sprite s;
    seams::use_virtual_clock(1000);
    s.init(&set, screen, 0, 0);
    s.setScheduled(1);
    seams::set_clock(1010);
    s.draw();  // the schedule starts here: frame 0 until 1110
    EXPECT_EQ(s.getFrame(), 0);
    seams::set_clock(1000 + 150);  // one deadline passed: frame 1 since 1110
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    seams::set_clock(1250);  // less than a loop late: catches up to frame 2 (due at 1210)
    s.draw();
    EXPECT_EQ(s.getFrame(), 2);
    seams::set_clock(9000);  // a stall of many loops: one step, the schedule from 9000
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);
    seams::set_clock(9099);
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);
    seams::set_clock(9100);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    // Switched off: the default stepping again, strictly after the pause from the last change.
    s.setScheduled(0);
    seams::set_clock(9200);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    seams::set_clock(9201);
    s.draw();
    EXPECT_EQ(s.getFrame(), 2);
    s.free();
    set.free();
}

TEST_F(SpriteSchedule, ZeroPausesStepOncePerDrawAndNeverSpin)
{
    TempDir d;
    KOR_SpriteBase set;
    {
        StdoutCapture quiet;
        ASSERT_TRUE(solid_set(d, set, {0, 0, 0}));
    }
    KOR_Sprite s;
    seams::use_virtual_clock(50);
    s.init(&set, screen, 0, 0);
    s.setScheduled(1);
    std::vector<int> shown;
    for (int i = 0; i < 4; i++) {
        s.draw();
        shown.push_back(s.getFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));  // the first draw starts the schedule
    s.free();
    set.free();
}

TEST_F(SpriteSchedule, BindingInOneCallStillFramesAndIntegerPositions)
{
    TempDir d;
    KOR_SpriteBase set;
    {
        StdoutCapture quiet;
        ASSERT_TRUE(solid_set(d, set, {100, 100}, 6, 5));
    }
    seams::use_virtual_clock(0);
    KOR_Sprite s;
    EXPECT_EQ(s.init(&set, screen, -7, 30), 0);
    EXPECT_EQ(s.xget(), -7);
    EXPECT_EQ(s.yget(), 30);
    EXPECT_EQ(s.getSpeed(), 1.0f);  // plays at the set's own pauses
    seams::set_clock(101);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.show(0);
    seams::set_clock(5000);
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);  // still
    s.set(INT_MAX, INT_MIN);
    EXPECT_EQ(s.xget(), INT_MAX);  // exact, where the float getter rounds
    EXPECT_EQ(s.yget(), INT_MIN);
    s.free();
    set.free();
}

TEST_F(SpriteSchedule, TheHeldClockIsWhatSpritesRead)
{
    TempDir d;
    KOR_SpriteBase set;
    {
        StdoutCapture quiet;
        ASSERT_TRUE(solid_set(d, set, {100, 100}));
    }
    seams::use_virtual_clock(0);
    KOR_Sprite s;
    s.init(&set, screen, 0, 0);
    KOR_HoldTicks(1, 50);
    seams::set_clock(500);
    EXPECT_EQ(KOR_Ticks(), 50u);
    s.draw();
    EXPECT_EQ(s.getFrame(), 0);  // at the held 50 ms, not the clock's 500
    KOR_HoldTicks(0, 0);
    EXPECT_EQ(KOR_Ticks(), 500u);
    s.draw();
    EXPECT_EQ(s.getFrame(), 1);
    s.free();
    set.free();
}

// ---------------------------------------------------------------------------
// Collision
// ---------------------------------------------------------------------------

using namespace kor_test::sprites;

namespace {

class SpriteCollide : public ::testing::Test {
protected:
    void SetUp() override
    {
        seams::reset();
        ASSERT_NE(kor_test::open_display(320, 240), nullptr);
        sets.reserve(sizeof kSizes / sizeof kSizes[0]);
        // Frame sets by size; "grow" shows a 20 x 20 frame after its 100 x 100 frame 0.
        for (const auto& s : kSizes) {
            sets.emplace_back();
            ASSERT_TRUE(solid_set(dirs[sets.size() - 1], sets.back(), {100}, s.w, s.h)) << s.name;
        }
        TempDir& g = dirs[sets.size()];
        solid_png(g, "big.png", 100, 100, kMagenta);
        solid_png(g, "small.png", 20, 20, kMagenta);
        g.write("info", "FILES: 2\nbig.png 100 -1 0 0\nsmall.png 100 -1 0 0\n");
        ASSERT_EQ(load(grow, g.path()).rc, 0);
    }
    void TearDown() override
    {
        for (KOR_SpriteBase& s : sets) s.free();
        grow.free();
    }

    struct Size {
        const char* name;
        int w, h;
    };
    static constexpr Size kSizes[] = {{"100", 100, 100}, {"1", 1, 10}, {"19", 19, 10}, {"wide", 50, 10}};
    TempDir dirs[5];
    std::vector<KOR_SpriteBase> sets;
    KOR_SpriteBase grow;

    KOR_SpriteBase* by_name(const std::string& name)
    {
        if (name == "grow") return &grow;
        for (size_t i = 0; i < sets.size(); i++) {
            if (name == kSizes[i].name) return &sets[i];
        }
        return nullptr;  // "none": a sprite without a frame set
    }
};
constexpr SpriteCollide::Size SpriteCollide::kSizes[];

struct Placed {
    const char* set;
    int x, y;
    int frame;
};

struct CollideCase {
    const char* what;
    Placed a, b;
    short want;
};

const CollideCase kCases[] = {
    {"shared edge at 90 collides", {"100", 0, 0, 0}, {"100", 80, 0, 0}, 1},
    {"81 apart does not, though the images overlap", {"100", 0, 0, 0}, {"100", 81, 0, 0}, 0},
    {"shared edge below collides", {"100", 0, 0, 0}, {"100", 0, 80, 0}, 1},
    {"81 below does not", {"100", 0, 0, 0}, {"100", 0, 81, 0}, 0},
    {"diagonal corners touch", {"100", 0, 0, 0}, {"100", 80, 80, 0}, 1},
    {"overlapping boxes", {"100", 10, 10, 0}, {"wide", 30, 40, 0}, 1},
    {"negative positions: box -40 to 40 touches 40 to 120", {"100", -50, -50, 0}, {"100", 30, 30, 0}, 1},
    {"negative positions apart", {"100", -50, -50, 0}, {"100", 31, -50, 0}, 0},
    {"0.9 against 0.9000000000000001 does not collide", {"1", 0, 0, 0}, {"19", -1, 0, 0}, 0},
    {"frame 0's size while a smaller frame shows", {"grow", 0, 0, 1}, {"100", 80, 0, 0}, 1},
    {"frame 0's size sets the distance too", {"grow", 0, 0, 1}, {"100", 81, 0, 0}, 0},
    {"a sprite without a frame set collides with nothing", {"none", 0, 0, 0}, {"100", 0, 0, 0}, 0},
};

}  // namespace

TEST_F(SpriteCollide, Table)
{
    for (const CollideCase& c : kCases) {
        SCOPED_TRACE(c.what);
        KOR_Sprite a, b;
        a.init(by_name(c.a.set), NULL);
        b.init(by_name(c.b.set), NULL);
        a.set(c.a.x, c.a.y);
        b.set(c.b.x, c.b.y);
        a.setFrame(c.a.frame);
        b.setFrame(c.b.frame);
        EXPECT_EQ(Sprite_Collide(a, b), c.want);
        EXPECT_EQ(Sprite_Collide(b, a), c.want) << "swapped";
        // Nothing changes.
        EXPECT_EQ(a.getx(), (float)c.a.x);
        EXPECT_EQ(a.getFrame(), c.a.frame);
        a.free();
        b.free();
    }
}

TEST_F(SpriteCollide, WithItself)
{
    const char* names[] = {"100", "1", "grow", "none"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        KOR_Sprite s;
        s.init(by_name(n), NULL);
        s.set(-7, 13);
        EXPECT_EQ(Sprite_Collide(s, s), std::string(n) == "none" ? 0 : 1);
        s.free();
    }
    KOR_Sprite never_bound;
    EXPECT_EQ(Sprite_Collide(never_bound, never_bound), 0);
}
