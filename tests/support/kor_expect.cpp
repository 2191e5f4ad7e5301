/*
 * Compares two pixel snapshots for GoogleTest's predicate-format assertions, which pass the
 * argument texts along with the values, so that a failure can quote the test's own expressions.
 */
#include "kor_expect.h"

#include <cstdio>
#include <string>

namespace kor_test {

namespace {

// "(r, g, b) = 0x........" for a pixel value of s.
std::string colour(Uint32 v, SDL_Surface* s)
{
    // Two values that differ only in bits the format gives to no colour read as the same colour,
    // so the raw value is printed too.
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    char text[64];
    snprintf(text, sizeof text, "(%d, %d, %d) = 0x%08x", r, g, b, (unsigned)v);
    return text;
}

}  // namespace

::testing::AssertionResult SamePixels(const char* a_expr, const char* b_expr, const char*,
                                      const std::vector<Uint32>& a, const std::vector<Uint32>& b, SDL_Surface* s)
{
    // The loop below indexes b by a's size, so unequal sizes must end here.
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << a_expr << " holds " << a.size() << " pixels, " << b_expr
                                             << " holds " << b.size();
    }
    size_t first = a.size(), count = 0;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        if (count++ == 0) first = i;
    }
    if (count == 0) return ::testing::AssertionSuccess();
    // At width 320, index 645 is (5, 2). The fallback of 1 avoids a division by zero.
    const size_t w = s->w > 0 ? (size_t)s->w : 1;
    return ::testing::AssertionFailure() << a_expr << " and " << b_expr << " differ at " << count << " of "
                                         << a.size() << " pixels; the first at (" << first % w << ", " << first / w
                                         << "): " << a_expr << " " << colour(a[first], s) << ", " << b_expr << " "
                                         << colour(b[first], s);
}

}  // namespace kor_test
