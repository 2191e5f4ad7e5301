// The sprite conveniences for games: binding with a position in one call,
// still frames, integer positions, and the scheduled animation whose frame
// changes fall on the deadlines of its schedule at any frame rate.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_clock.h"
#include "sprite_fixture.h"

using namespace kor_test::sprites;

namespace {

class ScheduleTest : public ::testing::Test {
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

TEST_F(ScheduleTest, FramesChangeAtTheDeadlinesAtAnyFrameRateWithoutDrift)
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

TEST_F(ScheduleTest, AStallLongerThanALoopStepsOnceAndStartsAfresh)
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

TEST_F(ScheduleTest, ZeroPausesStepOncePerDrawAndNeverSpin)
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

TEST_F(ScheduleTest, BindingInOneCallStillFramesAndIntegerPositions)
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

TEST_F(ScheduleTest, TheHeldClockIsWhatSpritesRead)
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
