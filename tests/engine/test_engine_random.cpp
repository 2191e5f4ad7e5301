// The portable generator (KOR_Random): its first values for several seeds
// are fixed here, so a build whose sequence differs in any way (another
// compiler, C library, processor or SDL implementation, the sanitizers, the
// browser) fails; and its ranges: every value inside, both ends reached,
// none favoured.
#include <climits>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_random.h"

namespace {

struct FirstValues {
    Uint64 seed;
    Uint32 values[6];
};

// Seed 42 gives the reference implementation's own values (pcg32-demo).
const FirstValues kFirst[] = {
    {0, {0x47c28b93, 0xb98f6a27, 0x7d3dcb1e, 0xf0761116, 0x9cc33f5b, 0xbe0e744d}},
    {1, {0x9b6bdda9, 0x0c31fc48, 0xce97f8ef, 0x822c03d4, 0x943e8cf2, 0x1b75dde3}},
    {42, {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e}},
    {20240601, {0x24f9c6ae, 0x9e9e9782, 0xd912ff4e, 0xe7c81389, 0xeb71afa2, 0xe981a8e3}},
    {0xFFFFFFFFFFFFFFFFull, {0x11526277, 0xe6d82672, 0xaf1798ba, 0xd0751021, 0xa734cdb8, 0xad4f9760}},
};

std::string hex(Uint32 v)
{
    char s[16];
    snprintf(s, sizeof s, "0x%08x", v);
    return s;
}

}  // namespace

TEST(Random, TheFirstValuesOfEachSeedAreTheSameOnEveryBuild)
{
    for (const FirstValues& f : kFirst) {
        KOR_Random r(f.seed);
        EXPECT_EQ(r.getSeed(), f.seed);
        for (int i = 0; i < 6; i++) EXPECT_EQ(hex(r.next()), hex(f.values[i])) << "seed " << f.seed << ", value " << i;
        // Seeding again starts the same sequence afresh.
        r.seed(f.seed);
        EXPECT_EQ(hex(r.next()), hex(f.values[0])) << "seed " << f.seed;
    }
    KOR_Random unseeded;
    EXPECT_EQ(hex(unseeded.next()), hex(kFirst[0].values[0])) << "a new generator has seed 0";
}

// The ranges' values for fixed seeds: the same everywhere, as the values are.
TEST(Random, RangesAndFractionsFollowTheSequence)
{
    KOR_Random die(42);
    std::vector<int> rolls;
    for (int i = 0; i < 12; i++) rolls.push_back(die.between(1, 6));
    EXPECT_EQ(rolls, (std::vector<int>{4, 3, 5, 4, 5, 5, 5, 4, 6, 6, 2, 1}));

    // The whole int range is one value a draw, as it comes.
    KOR_Random wide(7);
    std::vector<int> any;
    for (int i = 0; i < 6; i++) any.push_back(wide.between(INT_MIN, INT_MAX));
    EXPECT_EQ(any, (std::vector<int>{609532355, -332234820, -1718893315, 929459682, 959199832, -40984849}));

    // A range of 3 * 2^29 rejects about a third of the draws (Lemire's method).
    KOR_Random large(99);
    std::vector<int> big;
    for (int i = 0; i < 8; i++) big.push_back(large.below(3 * (1 << 29)));
    EXPECT_EQ(big, (std::vector<int>{1274350494, 1505086062, 121291228, 1248328411, 1487698422, 843797377, 492420046,
                                     630023211}));

    KOR_Random fractions(7);
    const float want[] = {0.641917765f, 0.422645509f, 0.0997889042f, 0.716406643f};
    for (float w : want) EXPECT_EQ(fractions.unit(), w);
}

TEST(Random, RangesHoldTheirEndsAndFavourNoValue)
{
    KOR_Random r(2024);
    // Degenerate ranges draw nothing and give their one value.
    KOR_Random copy(2024);
    EXPECT_EQ(r.below(1), 0);
    EXPECT_EQ(r.below(0), 0);
    EXPECT_EQ(r.below(-5), 0);
    EXPECT_EQ(r.between(9, 9), 9);
    EXPECT_EQ(r.between(INT_MAX, INT_MAX), INT_MAX);
    EXPECT_EQ(r.next(), copy.next()) << "a range of one value drew from the sequence";

    // hi below lo: the range from hi to lo.
    for (int i = 0; i < 200; i++) {
        const int v = r.between(10, -10);
        ASSERT_TRUE(v >= -10 && v <= 10) << v;
    }
    // Both ends reached at the int limits.
    bool low = false, high = false;
    for (int i = 0; i < 400; i++) {
        const int a = r.between(INT_MIN, INT_MIN + 1), b = r.between(INT_MAX - 1, INT_MAX);
        ASSERT_TRUE(a == INT_MIN || a == INT_MIN + 1) << a;
        ASSERT_TRUE(b == INT_MAX - 1 || b == INT_MAX) << b;
        low = low || a == INT_MIN;
        high = high || b == INT_MAX;
    }
    EXPECT_TRUE(low && high);

    // Every face of a die about as often as the others: 60000 rolls, each
    // face within 3 % of 10000 (a modulo-biased or off-by-one range is far off).
    int faces[8] = {};
    for (int i = 0; i < 60000; i++) faces[r.between(1, 6)]++;
    EXPECT_EQ(faces[0] + faces[7], 0);
    for (int f = 1; f <= 6; f++) EXPECT_NEAR(faces[f], 10000, 300) << "face " << f;

    // A range of 3 * 2^30 values, which does not divide 2^32: its lowest
    // third comes up a third of the time (a plain modulo gives it half).
    const int first = INT_MIN, last = (1 << 30) - 1;  // 3 * 2^30 values: INT_MIN + 3 * 2^30 - 1
    int lower = 0;
    for (int i = 0; i < 30000; i++) lower += r.between(first, last) < first + (1 << 30);
    EXPECT_NEAR(lower, 10000, 400);

    // Fractions lie in [0, 1) and fill it.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 20000; i++) {
        const float f = r.unit();
        ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
        lo = f < lo ? f : lo;
        hi = f > hi ? f : hi;
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}
