// Sprite collision on the middle 80 % boxes of frame 0's size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sprite_fixture.h"

using namespace kor_test::sprites;

namespace {

class Collide : public ::testing::Test {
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
constexpr Collide::Size Collide::kSizes[];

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

TEST_F(Collide, Table)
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

TEST_F(Collide, WithItself)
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
