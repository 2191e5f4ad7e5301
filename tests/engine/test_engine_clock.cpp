// The frame clock on the seams' virtual tick clock (SDL_Delay moves it, so
// no test sleeps): due times from a frame counter, no drift, late frames,
// stalls, the 32-bit wrap, measured rate and elapsed times.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_clock.h"
#include "kor_test.h"

using kor_test::StdoutCapture;

namespace {

class Clock : public ::testing::Test {
protected:
    void SetUp() override { seams::reset(); }
    void TearDown() override { seams::reset(); }

    static Uint32 now() { return SDL_GetTicks(); }
    // Time spent on a frame's work.
    static void work(Uint32 ms) { seams::set_clock(now() + ms); }
};

// When frame k of a count started at base is due at rate frames a second.
Uint32 due(Uint32 base, int rate, long long k)
{
    return base + (Uint32)(k * 1000 / rate);
}

}  // namespace

TEST_F(Clock, FramesComeAtTheirDueTimesWithoutDrift)
{
    struct Case {
        int rate;
        Uint32 work;  // each frame's work, in ms
    };
    const std::vector<Case> cases = {{60, 0}, {60, 5}, {60, 16}, {50, 3}, {30, 0}, {144, 2}, {7, 100}, {1000, 0}, {1, 0}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.rate) + " fps, " + std::to_string(c.work) + " ms of work";
        seams::use_virtual_clock(5000);
        KOR_Clock clock;
        ASSERT_EQ(clock.setFPS(c.rate), 0);
        EXPECT_EQ(clock.getFPS(), c.rate);
        EXPECT_EQ(clock.tick(), 0) << what;
        EXPECT_EQ(now(), 5000u) << what << ": the first tick only starts the count";
        Uint32 last = now();
        const int frames = c.rate >= 30 ? 1000 : 20;
        for (int k = 1; k <= frames; k++) {
            work(c.work);
            const int delays = seams::state().delay_calls;
            const int ticks = seams::state().ticks_calls;
            const int ms = clock.tick();
            // One wait and two looks at the clock: no busy wait.
            ASSERT_LE(seams::state().delay_calls - delays, 1) << what;
            ASSERT_LE(seams::state().ticks_calls - ticks, 2) << what;
            ASSERT_EQ(now(), due(5000, c.rate, k)) << what << ", frame " << k;
            ASSERT_EQ(ms, (int)(now() - last)) << what << ", frame " << k;
            last = now();
        }
        EXPECT_NEAR(clock.fps(), c.rate, c.rate * 0.01) << what;
        seams::real_clock();
    }
}

TEST_F(Clock, ALateFrameDoesNotMakeTheNextOnesLate)
{
    seams::use_virtual_clock(1000);
    KOR_Clock clock;
    clock.setFPS(60);
    clock.tick();
    for (int k = 1; k < 10; k++) clock.tick();
    ASSERT_EQ(now(), due(1000, 60, 9));
    // Frame 10 takes 25 ms, 8 more than its period: its tick does not wait.
    work(25);
    const int delays = seams::state().delay_calls;
    EXPECT_EQ(clock.tick(), 25);
    EXPECT_EQ(seams::state().delay_calls, delays);
    EXPECT_EQ(now(), due(1000, 60, 9) + 25);
    // Frame 11 is due when it always was: the lateness is made up at once.
    EXPECT_EQ(clock.tick(), (int)(due(1000, 60, 11) - (due(1000, 60, 9) + 25)));
    for (int k = 11; k <= 200; k++) {
        if (k > 11) clock.tick();
        ASSERT_EQ(now(), due(1000, 60, k)) << "frame " << k;
    }

    // Every other frame late by 13 ms: each following frame is on the count.
    for (int k = 201; k <= 240; k += 2) {
        work(30);
        clock.tick();
        ASSERT_EQ(now(), due(1000, 60, k - 1) + 30) << "frame " << k;
        clock.tick();
        ASSERT_EQ(now(), due(1000, 60, k + 1)) << "frame " << k + 1;
    }
}

TEST_F(Clock, AStallStartsTheCountAfresh)
{
    struct Case {
        Uint32 stall;
        bool afresh;
    };
    // At 50 fps a period is 20 ms: a tick 20 ms or more past its due time restarts the count.
    const std::vector<Case> cases = {{39, false}, {40, true}, {500, true}, {60000, true}};
    for (const Case& c : cases) {
        const std::string what = "a stall of " + std::to_string(c.stall) + " ms";
        seams::use_virtual_clock(0);
        KOR_Clock clock;
        clock.setFPS(50);
        for (int k = 0; k <= 5; k++) clock.tick();
        ASSERT_EQ(now(), 100u);
        work(c.stall);
        EXPECT_EQ(clock.tick(), (int)c.stall) << what;
        const Uint32 resumed = now();
        EXPECT_EQ(resumed, 100 + c.stall) << what;
        if (c.afresh) {
            // The frames after it come one period apart: no burst of missed frames.
            for (int k = 1; k <= 100; k++) {
                ASSERT_EQ(clock.tick(), 20) << what << ", frame " << k;
                ASSERT_EQ(now(), resumed + 20u * k) << what;
            }
        } else {
            // Late by less than a period: the next frame is due on the old count.
            clock.tick();
            EXPECT_EQ(now(), 140u) << what;
        }
        seams::real_clock();
    }
}

TEST_F(Clock, TheTickCountersWrapChangesNothing)
{
    for (Uint32 start : {0xFFFFFFFFu - 5000u, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
        seams::use_virtual_clock(start);
        KOR_Clock clock;
        clock.setFPS(60);
        clock.tick();
        Uint32 last = now();
        for (int k = 1; k <= 1000; k++) {
            const int ms = clock.tick();
            ASSERT_EQ(now(), due(start, 60, k)) << "start " << start << ", frame " << k;
            ASSERT_TRUE(ms == 16 || ms == 17) << ms << " ms at frame " << k;
            ASSERT_EQ(ms, (int)(Uint32)(now() - last));
            last = now();
        }
        EXPECT_LT(now(), start) << "the count went past the wrap";
        EXPECT_NEAR(clock.fps(), 60.0, 0.6);
    }
    // A late frame right at the wrap is made up as anywhere else.
    seams::use_virtual_clock(0xFFFFFFFFu - 20u);
    KOR_Clock late;
    late.setFPS(50);
    late.tick();
    work(30);
    late.tick();
    late.tick();
    EXPECT_EQ(now(), 0xFFFFFFFFu - 20u + 40u);
    seams::real_clock();
}

TEST_F(Clock, WithoutARateTickOnlyMeasures)
{
    seams::use_virtual_clock(200);
    KOR_Clock clock;
    EXPECT_EQ(clock.getFPS(), 0);
    EXPECT_EQ(clock.fps(), 0.0f);
    EXPECT_EQ(clock.tick(), 0);
    EXPECT_EQ(clock.fps(), 0.0f) << "one tick measures nothing";
    // Ticks without time between them measure nothing either.
    EXPECT_EQ(clock.tick(), 0);
    EXPECT_EQ(clock.fps(), 0.0f);
    const Uint32 works[] = {10, 30, 20, 40};
    for (Uint32 w : works) {
        work(w);
        EXPECT_EQ(clock.tick(), (int)w);
    }
    EXPECT_EQ(seams::state().delay_calls, 0);
    // Five intervals (0, 10, 30, 20, 40 ms) over 100 ms.
    EXPECT_FLOAT_EQ(clock.fps(), 50.0f);

    // The measure covers the last KOR_CLOCK_SAMPLES ticks only.
    for (int k = 0; k < KOR_CLOCK_SAMPLES; k++) {
        work(25);
        clock.tick();
    }
    EXPECT_FLOAT_EQ(clock.fps(), 40.0f);
}

TEST_F(Clock, SetFpsRefusesRatesOutOfRangeAndRestartsTheCount)
{
    seams::use_virtual_clock(0);
    KOR_Clock clock;
    ASSERT_EQ(clock.setFPS(60), 0);
    for (int bad : {-1, 1001, -100000, 2147483647}) {
        StdoutCapture cap;
        EXPECT_EQ(clock.setFPS(bad), 1);
        EXPECT_EQ(cap.finish(), "*KOR_Clock.setFPS: ERROR " + std::to_string(bad) +
                                    " frames a second is out of range (0 to 1000)\n");
        EXPECT_EQ(clock.getFPS(), 60);
    }
    clock.tick();
    for (int k = 1; k <= 7; k++) clock.tick();
    ASSERT_EQ(now(), due(0, 60, 7));
    // A new rate counts from the last tick.
    const Uint32 changed = now();
    ASSERT_EQ(clock.setFPS(30), 0);
    for (int k = 1; k <= 90; k++) {
        clock.tick();
        ASSERT_EQ(now(), due(changed, 30, k)) << "frame " << k;
    }
    // Rate 0: no more waiting.
    ASSERT_EQ(clock.setFPS(0), 0);
    const Uint32 before = now();
    EXPECT_EQ(clock.tick(), 0);
    EXPECT_EQ(now(), before);
}

TEST_F(Clock, AClockSetBackDoesNotWaitForAges)
{
    seams::use_virtual_clock(100000);
    KOR_Clock clock;
    clock.setFPS(60);
    clock.tick();
    clock.tick();
    seams::set_clock(1000);
    clock.tick();
    EXPECT_EQ(now(), 1000u);
    // Counting afresh from there.
    clock.tick();
    EXPECT_EQ(now(), due(1000, 60, 1));
}
