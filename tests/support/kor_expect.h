#ifndef KOR_TEST_EXPECT_H
#define KOR_TEST_EXPECT_H

// Assertions and matchers the test programs share (GoogleTest and gMock):
// one comparison of whole surfaces that names what differs, and the
// matchers for texts that must start with or hold a part.
//
//   const std::vector<Uint32> before = kor_test::snapshot(screen);
//   sprite.clearBG();
//   EXPECT_SAME_PIXELS(before, kor_test::snapshot(screen), screen) << "clearBG left marks";
//   EXPECT_THAT(line, StartsWith("*KOR_Font.draw: ERROR"));
//   EXPECT_THAT(SDL_GetError(), HasSubstr("outside the 9x5 image"));

#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

namespace kor_test {

// Texts: StartsWith(prefix), HasSubstr(part), Not(HasSubstr(part)) print
// the text itself when it fails, not a position.
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Whether two snapshots (kor_test::snapshot) of surface s hold the same
// pixel values. On a difference the message gives how many pixels differ
// and the first of them, row by row: its position and both colours, read
// through s's format, with their values. For EXPECT_PRED_FORMAT3.
::testing::AssertionResult SamePixels(const char* a_expr, const char* b_expr, const char* s_expr,
                                      const std::vector<Uint32>& a, const std::vector<Uint32>& b, SDL_Surface* s);

}  // namespace kor_test

// EXPECT_SAME_PIXELS(a, b, s): the snapshots a and b of surface s are equal.
#define EXPECT_SAME_PIXELS(a, b, s) EXPECT_PRED_FORMAT3(::kor_test::SamePixels, a, b, s)
#define ASSERT_SAME_PIXELS(a, b, s) ASSERT_PRED_FORMAT3(::kor_test::SamePixels, a, b, s)

#endif
