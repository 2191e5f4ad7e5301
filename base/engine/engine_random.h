#ifndef KOR_ENGINE_RANDOM_H
#define KOR_ENGINE_RANDOM_H

// Random numbers that are the same everywhere: a seeded generator whose
// sequence depends on its seed only, never on the compiler, the C library,
// the processor or the browser (the web build), so a recorded run replays
// the same chances on every build of the game. rand() gives no such promise:
// its sequence differs between C libraries.
//
// The frame loop seeds one for every game (KOR_Loop::random(): from the
// clock, from --seed N, or from the record being replayed) and keeps its
// seed in the record. A game may keep generators of its own.
//
//   KOR_Random& random = game.random();
//   int x = random.between(0, 800 - 24);    // 0 to 776, both included
//   int face = random.between(1, 6);        // a die
//   if (random.below(10) == 0) ...          // one time in ten
//   float f = random.unit();                // 0.0 up to, not including, 1.0
//
// The algorithm is PCG32 (M. E. O'Neill, "PCG: A Family of Simple Fast
// Space-Efficient Statistically Good Algorithms for Random Number
// Generation", 2014), member XSH RR with 64-bit state, in unsigned
// fixed-width arithmetic only (all sums and products modulo 2^64):
//   step:    state = state * 6364136223846793005 + increment
//   output:  from the state before the step,
//            x = (Uint32)(((state >> 18) ^ state) >> 27), r = state >> 59,
//            value = (x >> r) | (x << ((32 - r) & 31))       (a 32-bit rotation)
//   seeding: increment = (KOR_RANDOM_STREAM << 1) | 1; state = 0; step;
//            state += seed; step
// With seed 42 the first values are 0xa15c02b7, 0x7b47f409, 0xba1d3330,
// the reference implementation's own (pcg32-demo, stream 54).
// Ranges have no modulo bias: below(n) is D. Lemire's method ("Fast Random
// Integer Generation in an Interval", 2019): the 64-bit product of a value
// and n, whose high half is the result, drawn again while its low half is
// below (2^32 - n) mod n. unit() is the top 24 bits of a value times 2^-24,
// exact in any IEEE float.

#include <SDL.h>

// The PCG stream every KOR_Random draws from.
#define KOR_RANDOM_STREAM 54u

class KOR_Random {
public:
    // Seeded with 0.
    KOR_Random();
    explicit KOR_Random(Uint64 seed);

    // Starts the sequence of seed afresh.
    void seed(Uint64 seed);

    // The seed the sequence started from.
    Uint64 getSeed() const;

    // The next 32 random bits.
    Uint32 next();

    // A whole number from 0 to n - 1, every one as likely; 0 for n of 1 or
    // less (no value drawn then).
    int below(int n);

    // A whole number from lo to hi, both included, every one as likely
    // (any two ints; hi below lo is taken as the range from hi to lo; lo
    // itself, no value drawn, when hi is lo).
    int between(int lo, int hi);

    // A number from 0.0 up to (not including) 1.0, in steps of 2^-24.
    float unit();

private:
    Uint64 mState = 0;
    Uint64 mIncrement = 0;
    Uint64 mSeed = 0;

    Uint32 bounded(Uint32 n);  // 0 to n - 1 (n of 1 or more), Lemire's method
};

#endif
