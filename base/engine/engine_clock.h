#ifndef KOR_ENGINE_CLOCK_H
#define KOR_ENGINE_CLOCK_H

#include <SDL.h>

// Number of recent ticks KOR_Clock::fps() averages over.
#define KOR_CLOCK_SAMPLES 60

// A frame clock: paces a game loop to a number of frames a second on the
// SDL tick clock (the GP2X and the PC alike). The first tick() starts
// frame 0; frame k is then due k periods after it, counted from that
// start and not from the last wake-up, so the pace does not drift: at 60
// frames a second the frames come 16 or 17 ms apart and exactly 1000 ms
// lie between frame 0 and frame 60. tick() sleeps in SDL_Delay until the
// next frame is due (no busy wait). A frame that comes late (its tick
// after the due time) is not waited for, and the frames after it keep
// their due times, so lateness does not carry over. Only a tick that comes
// a whole period or more late (a stall: loading, a dragged window) starts
// the count afresh from that tick, so the missed frames are not run back
// to back. The tick counter's wrap (after 49.7 days) is handled.
//
//   KOR_Clock clock;
//   clock.setFPS(60);
//   while (!input.quit()) {
//       input.poll();
//       ...                           // update, draw
//       SDL_Flip(screen);
//       int ms = clock.tick();        // waits for the next frame; ms since the last one
//   }
//   printf("%.1f frames a second\n", clock.fps());
class KOR_Clock {
public:
    // No rate (tick() does not wait), nothing measured. No SDL work.
    KOR_Clock();

    // Sets the rate in frames a second, 1 to 1000, or 0 for none (tick()
    // then only measures). The next frame is due one new period after the
    // last tick. Returns 0, or 1 with an ERROR line for a rate outside
    // 0..1000 (the rate is then unchanged).
    int setFPS(int rate);

    // The rate set, 0 for none.
    int getFPS() const;

    // Waits until the next frame is due and returns the milliseconds since
    // the last tick (0 for the first, which only starts the count).
    int tick();

    // Frames a second measured over the last KOR_CLOCK_SAMPLES ticks; 0
    // until two ticks lie some time apart.
    float fps() const;

private:
    int mRate;                         // frames a second, 0 for none
    int mStarted;                      // 1 after the first tick
    Uint32 mBase;                      // tick count at which frame 0 of the count was due
    int mFrame;                        // frames since mBase; kept below mRate
    Uint32 mLast;                      // tick count of the last tick()
    Uint32 mTimes[KOR_CLOCK_SAMPLES];  // tick counts of the last ticks, a ring
    int mSamples;                      // how many of mTimes are filled
    int mNext;                         // where the next tick count goes in mTimes
};

// The tick count the toolkit's animation reads (KOR_Sprite::draw,
// rewind): SDL_GetTicks(), or, while a frame loop holds it (KOR_Loop), the
// time of the frame being drawn, so that every read within a frame gives
// the same value and a replayed frame the value of its recording. Games
// that read the clock themselves read it here for the same reason.
Uint32 KOR_Ticks();

// Holds KOR_Ticks() at ms (on 1) or lets it follow SDL_GetTicks() again
// (on 0). KOR_Loop calls it; a game rarely needs to.
void KOR_HoldTicks(int on, Uint32 ms);

#endif
