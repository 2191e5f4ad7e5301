#include "engine_random.h"

// The LCG multiplier of PCG32.
static const Uint64 kMultiplier = 6364136223846793005ULL;

KOR_Random::KOR_Random()
{
    seed(0);
}

KOR_Random::KOR_Random(Uint64 s)
{
    seed(s);
}

void KOR_Random::seed(Uint64 s)
{
    mSeed = s;
    mIncrement = ((Uint64)KOR_RANDOM_STREAM << 1) | 1u;
    mState = 0;
    next();
    mState += s;
    next();
}

Uint64 KOR_Random::getSeed() const
{
    return mSeed;
}

Uint32 KOR_Random::next()
{
    const Uint64 old = mState;
    mState = old * kMultiplier + mIncrement;
    const Uint32 x = (Uint32)(((old >> 18) ^ old) >> 27);
    const Uint32 r = (Uint32)(old >> 59);
    return (x >> r) | (x << ((32u - r) & 31u));
}

Uint32 KOR_Random::bounded(Uint32 n)
{
    Uint64 m = (Uint64)next() * n;
    Uint32 low = (Uint32)m;
    if (low < n) {
        const Uint32 threshold = (Uint32)(0u - n) % n;  // (2^32 - n) mod n
        while (low < threshold) {
            m = (Uint64)next() * n;
            low = (Uint32)m;
        }
    }
    return (Uint32)(m >> 32);
}

int KOR_Random::below(int n)
{
    if (n <= 1) return 0;
    return (int)bounded((Uint32)n);
}

int KOR_Random::between(int lo, int hi)
{
    if (hi < lo) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
    const Uint64 span = (Uint64)((long long)hi - lo) + 1;  // 1 to 2^32
    if (span == 1) return lo;
    const Uint32 offset = span > 0xFFFFFFFFull ? next() : bounded((Uint32)span);
    return (int)((long long)lo + offset);
}

float KOR_Random::unit()
{
    return (float)(next() >> 8) * (1.0f / 16777216.0f);
}
