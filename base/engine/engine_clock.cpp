#include "engine_clock.h"

#include "engine_log.h"

KOR_Clock::KOR_Clock()
    : mRate(0), mStarted(0), mBase(0), mFrame(0), mLast(0), mTimes{}, mSamples(0), mNext(0)
{
}

int KOR_Clock::setFPS(int rate)
{
    if (rate < 0 || rate > 1000) {
        KOR_LogError("*KOR_Clock.setFPS: ERROR %i frames a second is out of range (0 to 1000)\n", rate);
        return 1;
    }
    mRate = rate;
    mBase = mLast;
    mFrame = 0;
    return 0;
}

int KOR_Clock::getFPS() const
{
    return mRate;
}

int KOR_Clock::tick()
{
    Uint32 now = SDL_GetTicks();
    if (!mStarted) {
        mStarted = 1;
        mBase = now;
        mFrame = 0;
    } else if (mRate > 0) {
        // Unsigned differences of tick counts stay right across the wrap.
        const int next = mFrame + 1;
        const Uint32 due = mBase + (Uint32)((Uint64)next * 1000 / (Uint64)mRate);
        Sint32 wait = (Sint32)(due - now);
        const Sint32 period = (1000 + mRate - 1) / mRate;
        if (wait > period) {
            // The tick count went back (only a clock set by hand does): count afresh.
            mBase = now;
            mFrame = 0;
        } else if (wait >= 0) {
            // SDL_Delay may wake a little early; a clock that does not move
            // at all must not keep the loop here.
            for (int tries = 0; wait > 0 && tries < 100; tries++) {
                SDL_Delay((Uint32)wait);
                now = SDL_GetTicks();
                wait = (Sint32)(due - now);
            }
            mFrame = next;
        } else if ((Uint64)(now - due) * (Uint64)mRate >= 1000) {
            mBase = now;
            mFrame = 0;
        } else {
            mFrame = next;
        }
        // Every mRate frames make exactly one second: move the base on, so
        // the numbers stay small and no rounding builds up.
        if (mFrame >= mRate) {
            mBase += 1000;
            mFrame = 0;
        }
    }
    const int elapsed = mSamples > 0 ? (int)(now - mLast) : 0;
    mLast = now;
    mTimes[mNext] = now;
    mNext = (mNext + 1) % KOR_CLOCK_SAMPLES;
    if (mSamples < KOR_CLOCK_SAMPLES) mSamples++;
    return elapsed;
}

float KOR_Clock::fps() const
{
    if (mSamples < 2) return 0.0f;
    const Uint32 newest = mTimes[(mNext + KOR_CLOCK_SAMPLES - 1) % KOR_CLOCK_SAMPLES];
    const Uint32 oldest = mTimes[(mNext + KOR_CLOCK_SAMPLES - mSamples) % KOR_CLOCK_SAMPLES];
    const Uint32 span = newest - oldest;
    if (span == 0) return 0.0f;
    return (float)(mSamples - 1) * 1000.0f / (float)span;
}

// The hold of KOR_Ticks(): one program thread draws, so plain statics.
static int ticks_held = 0;
static Uint32 ticks_value = 0;

Uint32 KOR_Ticks()
{
    return ticks_held ? ticks_value : SDL_GetTicks();
}

void KOR_HoldTicks(int on, Uint32 ms)
{
    ticks_held = on == 1 ? 1 : 0;
    ticks_value = ms;
}
