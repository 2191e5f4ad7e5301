// Rectangles (KOR_Rect): each operation against a table of cases with its
// edges, empty and negative sizes and the int limits; SDL_Rect both ways;
// and the boxes sprites hand out and collide by.
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kor_expect.h"
#include "sprite_fixture.h"
#include "video/video_rect.h"
#include "video/video_sprites.h"

std::ostream& operator<<(std::ostream& os, const KOR_Rect& r)
{
    return os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

using R = KOR_Rect;

struct Pair {
    R a, b;
    bool overlaps;      // a.overlaps(b), and b.overlaps(a)
    bool contains;      // a.contains(b)
    R intersect, unite;
};

}  // namespace

TEST(Rect, OverlapContainsIntersectAndUniteAgainstATable)
{
    const R base(10, 20, 30, 40);  // columns 10 to 39, rows 20 to 59
    const std::vector<Pair> cases = {
        {base, R(15, 25, 5, 5), true, true, R(15, 25, 5, 5), base},
        {base, base, true, true, base, base},
        {base, R(0, 0, 11, 21), true, false, R(10, 20, 1, 1), R(0, 0, 40, 60)},     // one pixel shared
        {base, R(0, 0, 10, 20), false, false, R(10, 20, 0, 0), R(0, 0, 40, 60)},    // touching corners
        {base, R(40, 20, 5, 40), false, false, R(10, 20, 0, 0), R(10, 20, 35, 40)}, // touching right edge
        {base, R(39, 59, 5, 5), true, false, R(39, 59, 1, 1), R(10, 20, 34, 44)},
        {base, R(10, 20, 30, 41), true, false, base, R(10, 20, 30, 41)},            // one row too tall
        {base, R(20, 30, 0, 0), false, true, R(10, 20, 0, 0), base},                // empty, corner inside
        {base, R(40, 30, 0, 0), false, false, R(10, 20, 0, 0), base},               // empty, corner on the edge
        {base, R(15, 25, -5, 5), false, true, R(10, 20, 0, 0), base},               // negative width: empty
        {R(10, 20, 0, 40), R(10, 20, 5, 5), false, false, R(10, 20, 0, 0), R(10, 20, 5, 5)},  // an empty a
        {R(0, 0, 0, 0), R(0, 0, 0, 0), false, false, R(0, 0, 0, 0), R(0, 0, 0, 0)},
        // At the int limits nothing wraps round.
        {R(INT_MAX - 10, 0, 10, 10), R(INT_MIN, 0, 10, 10), false, false, R(INT_MAX - 10, 0, 0, 0),
         R(INT_MIN, 0, INT_MAX, 10)},
        {R(INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX), R(INT_MAX - 1, INT_MAX - 1, 1, 1), true, true,
         R(INT_MAX - 1, INT_MAX - 1, 1, 1), R(INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX)},
        {R(INT_MIN, INT_MIN, INT_MAX, INT_MAX), R(-5, -5, 10, 10), true, false, R(-5, -5, 4, 4),
         R(INT_MIN, INT_MIN, INT_MAX, INT_MAX)},
        {R(INT_MIN, INT_MIN, INT_MAX, INT_MAX), R(-1, -1, 10, 10), false, false, R(INT_MIN, INT_MIN, 0, 0),
         R(INT_MIN, INT_MIN, INT_MAX, INT_MAX)},  // a's right edge is -1: no overlap
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlaps);
        EXPECT_EQ(c.a.contains(c.b), c.contains);
        EXPECT_EQ(c.a.intersect(c.b), c.intersect);
        EXPECT_EQ(c.a.unite(c.b), c.unite);
    }
}

TEST(Rect, PointsInsideAreThoseOfItsColumnsAndRows)
{
    const R r(-3, 4, 5, 2);  // columns -3 to 1, rows 4 and 5
    const std::vector<std::pair<std::pair<int, int>, bool>> points = {
        {{-3, 4}, true}, {{1, 5}, true}, {{2, 5}, false}, {{1, 6}, false}, {{-4, 4}, false}, {{0, 3}, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(r.contains(p.first.first, p.first.second), p.second) << p.first.first << "," << p.first.second;
    }
    EXPECT_FALSE(R(0, 0, 0, 5).contains(0, 0));
    EXPECT_FALSE(R(0, 0, -2, 5).contains(-1, 0));
    EXPECT_TRUE(R(INT_MAX - 1, INT_MAX - 1, 5, 5).contains(INT_MAX, INT_MAX));
    EXPECT_FALSE(R(INT_MAX - 1, 0, 5, 5).contains(INT_MIN, 0));
}

TEST(Rect, MovesGrowsShrinksAndCentresHeldAtTheIntLimits)
{
    const R r(10, 20, 30, 40);
    EXPECT_EQ(r.move(5, -25), R(15, -5, 30, 40));
    EXPECT_EQ(r.at(-7, 8), R(-7, 8, 30, 40));
    EXPECT_EQ(r.right(), 40);
    EXPECT_EQ(r.bottom(), 60);
    EXPECT_EQ(r.centerX(), 25);
    EXPECT_EQ(r.centerY(), 40);
    EXPECT_EQ(r.centeredAt(100, 100), R(85, 80, 30, 40));
    EXPECT_EQ(r.centeredAt(100, 100).centerX(), 100);
    EXPECT_EQ(R(0, 0, 5, 5).centerX(), 2);
    EXPECT_EQ(r.inflate(2), R(8, 18, 34, 44));
    EXPECT_EQ(r.inflate(3, 0), R(7, 20, 36, 40));
    EXPECT_EQ(r.deflate(4), R(14, 24, 22, 32));
    EXPECT_EQ(r.deflate(2, 5), r.inflate(-2, -5));
    EXPECT_TRUE(r.deflate(15).empty()) << r.deflate(15);
    EXPECT_FALSE(r.deflate(14).empty());
    EXPECT_EQ(R(-4, 6, -3, -2).normalized(), R(-7, 4, 3, 2));
    EXPECT_EQ(r.normalized(), r);

    EXPECT_EQ(R(INT_MAX - 1, INT_MIN + 1, 1, 1).move(10, -10), R(INT_MAX, INT_MIN, 1, 1));
    EXPECT_EQ(R(0, 0, INT_MAX, 1).inflate(1), R(-1, -1, INT_MAX, 3));
    EXPECT_EQ(R(0, 0, 1, 1).deflate(INT_MIN), R(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX));
    EXPECT_EQ(R(INT_MAX, 0, INT_MAX, 0).right(), INT_MAX);
    EXPECT_EQ(R(INT_MIN, INT_MIN, -1, -1).bottom(), INT_MIN);
    EXPECT_EQ(R(INT_MIN, 0, -1, 0).normalized(), R(INT_MIN, 0, 1, 0));
}

TEST(Rect, ClampKeepsARectangleInsideItsArea)
{
    const R area(0, 0, 800, 600);
    const std::vector<std::pair<R, R>> cases = {
        {R(100, 100, 50, 20), R(100, 100, 50, 20)},  // inside: unchanged
        {R(-30, 100, 50, 20), R(0, 100, 50, 20)},
        {R(790, 590, 50, 20), R(750, 580, 50, 20)},
        {R(750, -1, 50, 20), R(750, 0, 50, 20)},     // on the right edge already
        {R(-10, -10, 900, 20), R(-50, 0, 900, 20)},  // wider than the area: centred
        {R(0, 0, 800, 600), R(0, 0, 800, 600)},
        {R(INT_MAX - 5, INT_MIN, 10, 10), R(790, 0, 10, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.first.clamp(area), c.second) << c.first;
    EXPECT_EQ(R(5, 5, 4, 4).clamp(R(INT_MIN, 0, INT_MAX, 3)), R(-5, -1, 4, 4));
}

TEST(Rect, SDLRectanglesBothWaysWithoutACast)
{
    SDL_Rect s = {-12, 7, 300, 65535};
    KOR_Rect r = s;
    EXPECT_EQ(r, R(-12, 7, 300, 65535));
    SDL_Rect back = r;
    EXPECT_EQ(back.x, -12);
    EXPECT_EQ(back.h, 65535);

    // What SDL_Rect cannot hold is cut to the part it can.
    const std::vector<std::pair<R, std::vector<int>>> cases = {
        {R(-40000, 5, 50000, 10), {-32768, 5, 42768, 10}},
        {R(30000, 0, 70000, 1), {30000, 0, 65535, 1}},
        {R(40000, 0, 10, 10), {32767, 0, 0, 10}},
        {R(-50000, 0, 10, 10), {-32768, 0, 0, 10}},
        {R(3, 4, -5, 6), {3, 4, 0, 0}},
        {R(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {-32768, -32768, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SDL_Rect out = c.first;
        EXPECT_EQ((std::vector<int>{out.x, out.y, out.w, out.h}), c.second) << c.first;
    }
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 32, 0, 0, 0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(R(surface), R(0, 0, 64, 48));
    SDL_FreeSurface(surface);
    EXPECT_EQ(R(static_cast<SDL_Surface*>(NULL)), R());
}

namespace {

class SpriteRect : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = kor_test::open_display(64, 48, 32);
        ASSERT_NE(screen, nullptr);
        kor_test::StdoutCapture quiet;
        ASSERT_TRUE(kor_test::sprites::solid_set(dir, set, {100}, 10, 6));
    }
    void TearDown() override { set.free(); }
    SDL_Surface* screen = nullptr;
    kor_test::TempDir dir;
    KOR_SpriteBase set;
};

}  // namespace

TEST_F(SpriteRect, SpritesHandOutTheirBoxesAndCollideWithInsets)
{
    KOR_Sprite a, b, none;
    a.init(&set, screen, 5, 7);
    b.init(&set, screen, 13, 7);  // a's columns 5 to 14, b's 13 to 22: two columns shared
    EXPECT_EQ(a.rect(), R(5, 7, 10, 6));
    EXPECT_EQ(none.rect(), R(0, 0, 0, 0)) << "a sprite without frames has an empty box";
    EXPECT_EQ(Sprite_Collide(a, b, 0), 1);
    EXPECT_EQ(Sprite_Collide(a, b, 1), 0) << "one pixel off each side: the boxes only touch";
    EXPECT_EQ(Sprite_Collide(a, b, -3), 1);
    b.xset(15);
    EXPECT_EQ(Sprite_Collide(a, b, 0), 0) << "touching boxes do not overlap";
    EXPECT_EQ(Sprite_Collide(a, b, -1), 1);
    EXPECT_EQ(Sprite_Collide(a, none, -100), 0) << "a sprite without frames collides with nothing";

    // A sprite placed by a rectangle: its corner, kept on the screen.
    a.set(a.rect().move(100, -40).clamp(KOR_Rect(screen)));
    EXPECT_EQ(a.xget(), 54);
    EXPECT_EQ(a.yget(), 0);
    a.free();
    b.free();
}
